#!/usr/bin/python3
"""An FTP-aware TCP proxy on 127.0.0.1 that adds a fixed delay each way, so
loopback benchmarks see a round trip like a real link's.

usage: delay_proxy.py SERVER_PORT DELAY_MS
Prints its own port on one line; ends when its standard input closes.
Control connections are forwarded to 127.0.0.1:SERVER_PORT. Passive replies
(227 and 229) are rewritten to a port of the proxy's that forwards, with the
same delay, to the port the server announced. Active mode is not proxied.
"""
import heapq
import os
import re
import socket
import sys
import threading
import time

SERVER_PORT = int(sys.argv[1])
DELAY = float(sys.argv[2]) / 1000.0


def pump(src, dst, rewrite=None):
    """Copies src to dst; each chunk leaves DELAY after it arrived (latency,
    not a bandwidth limit)."""
    queue, cond, done = [], threading.Condition(), [False]
    seq = [0]

    def reader():
        buf = b""
        while True:
            try:
                data = src.recv(262144)
            except OSError:
                data = b""
            if rewrite is not None and data:
                buf += data
                lines = buf.split(b"\n")
                buf = lines.pop()
                data = b"".join(rewrite(l + b"\n") for l in lines)
            with cond:
                seq[0] += 1
                heapq.heappush(queue, (time.monotonic() + DELAY, seq[0], data))
                cond.notify()
            if not data:
                return

    def writer():
        while True:
            with cond:
                while not queue:
                    cond.wait()
                due, _, data = queue[0]
                now = time.monotonic()
                if due > now:
                    cond.wait(due - now)
                    continue
                heapq.heappop(queue)
            if not data:
                try:
                    dst.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            try:
                dst.sendall(data)
            except OSError:
                return

    threading.Thread(target=reader, daemon=True).start()
    threading.Thread(target=writer, daemon=True).start()


def forward_once(target_port):
    """A listener for one data connection to target_port; returns its port."""
    lst = socket.socket()
    lst.bind(("127.0.0.1", 0))
    lst.listen(1)

    def accept():
        c, _ = lst.accept()
        lst.close()
        s = socket.create_connection(("127.0.0.1", target_port))
        for x in (c, s):
            x.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        pump(c, s)
        pump(s, c)

    threading.Thread(target=accept, daemon=True).start()
    return lst.getsockname()[1]


def rewrite(line):
    m = re.match(rb"229 (.*)\(\|\|\|(\d+)\|\)", line)
    if m:
        return b"229 %s(|||%d|)\r\n" % (m.group(1), forward_once(int(m.group(2))))
    m = re.match(rb"227 .*?(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)", line)
    if m:
        p = forward_once(int(m.group(5)) * 256 + int(m.group(6)))
        return b"227 Entering Passive Mode (127,0,0,1,%d,%d).\r\n" % (p // 256, p % 256)
    return line


def main():
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(64)
    print(srv.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    while True:
        c, _ = srv.accept()
        s = socket.create_connection(("127.0.0.1", SERVER_PORT))
        for x in (c, s):
            x.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        pump(c, s)
        pump(s, c, rewrite)


if __name__ == "__main__":
    main()
