#!/usr/bin/python3
"""A tiny scripted FTP server on 127.0.0.1 that misbehaves on purpose.

usage: hostile_server.py SCENARIO
Prints its port on one line; ends when its standard input closes.

Scenarios:
  endless_line       greeting that never ends its line
  endless_multiline  a multi-line greeting that never ends
  silent             accepts and never says a word
  pasv_foreign       no EPSV; PASV points to another host
  active_foreign     connects to the client's PORT/EPRT from 127.0.0.2
  bad_checksum       offers XCRC and answers with a wrong CRC
  good_checksum      offers XCRC and answers with the right CRC
  check_xmd5, check_xsha1, check_hash
                     offer only that checksum command, answering rightly
  malformed          a greeting without a reply code
  bad_epsv           EPSV answer with a port out of range
  bad_pasv           no EPSV; PASV answer with a number out of range
  pasv_only          no EPSV; PASV points to 127.0.0.1
  port_only          no EPRT; PORT works
  traversal          listings with names that would escape the target folder
  endless_tree       every folder holds a deeper one, no folder identities
  record             plain server that answers "CWD .." and "CDUP" differently
  hangup             closes the connection when asked to store a file
  no_rename          refuses RNTO onto an existing name, as some servers do
  split_checksum     offers XSHA1, XMD5 and XCRC that split their argument at
                     blanks and refuse an empty range (as ProFTPD does)
  hash_and_x         offers HASH SHA-1 and an XSHA1 that answers wrongly
  refused_checksum   offers XCRC and refuses every request
"""
import hashlib
import os
import socket
import sys
import threading
import zlib

SCENARIO = sys.argv[1]
FILES = {}  # remote path -> bytes


def listing_for(path):
    if SCENARIO == "traversal":
        if path == "/":
            return ["type=file;size=3; ok.txt", "type=file;size=3; ..", "type=dir; sub"]
        if path == "/sub":
            return [
                "type=file;size=3; inner.txt",
                "type=file;size=3; ../evil.txt",
                "type=file;size=3; a\0b.txt",
                "type=dir; ../../up",
            ]
        return []
    if SCENARIO == "endless_tree":
        return ["type=dir; deeper", "type=file;size=1; f.txt"]
    return ["type=file;size=%d; %s" % (len(v), k.rsplit("/", 1)[-1]) for k, v in FILES.items()]


def serve(conn):
    f = conn.makefile("rwb", buffering=0)

    def say(line):
        conn.sendall(line.encode("utf-8", "surrogateescape") + b"\r\n")

    if SCENARIO == "silent":
        threading.Event().wait()
    if SCENARIO == "endless_line":
        conn.sendall(b"220 ")
        chunk = b"A" * 65536
        try:
            while True:
                conn.sendall(chunk)
        except OSError:
            return
    if SCENARIO == "malformed":
        say("hello there")
        threading.Event().wait()
    if SCENARIO == "endless_multiline":
        try:
            while True:
                conn.sendall(b"220-still greeting you\r\n" * 1000)
        except OSError:
            return

    feats = ["UTF8"]
    if SCENARIO in ("bad_checksum", "good_checksum"):
        feats.append("XCRC")
    if SCENARIO == "check_xmd5":
        feats.append("XMD5")
    if SCENARIO == "check_xsha1":
        feats.append("XSHA1")
    if SCENARIO == "split_checksum":
        feats += ["XSHA1", "XMD5", "XCRC"]
    if SCENARIO == "hash_and_x":
        feats += ["XSHA1", "HASH SHA-1*"]
        hash_algo = "SHA-1"
    if SCENARIO == "refused_checksum":
        feats.append("XCRC")
    if SCENARIO == "check_hash":
        feats.append("HASH SHA-256*;SHA-1;MD5;CRC32")
    hash_algo = "SHA-1" if SCENARIO == "hash_and_x" else "SHA-256"
    if SCENARIO not in ("pasv_foreign", "active_foreign"):
        feats.append("MLST type*;size*;")
    say("220-hostile ready")
    say(" 220 is not the end")
    say("220-still greeting")
    say("220 ready")
    cwd = "/"
    rename_from = None
    pasv = None
    active = None
    while True:
        raw = f.readline()
        if not raw:
            return
        line = raw.decode("utf-8", "surrogateescape").rstrip("\r\n")
        cmd, _, arg = line.partition(" ")
        cmd = cmd.upper()

        def data_conn():
            if active:
                s = socket.socket()
                s.bind(("127.0.0.2" if SCENARIO == "active_foreign" else "127.0.0.1", 0))
                s.connect(active)
                return s
            c, _ = pasv.accept()
            return c

        def path_of(name):
            if name.startswith("/"):
                return name
            return (cwd.rstrip("/") + "/" + name) if cwd != "/" else "/" + name

        if cmd == "USER":
            say("331 password please")
        elif cmd == "PASS":
            say("230 welcome")
        elif cmd == "FEAT":
            say("211-Features:")
            for x in feats:
                say(" " + x)
            say("211 End")
        elif cmd == "OPTS" and arg.upper().startswith("HASH "):
            hash_algo = arg[5:].strip().upper()
            say("200 " + hash_algo)
        elif cmd in ("OPTS", "TYPE", "NOOP"):
            say("200 ok")
        elif cmd == "PWD":
            say('257 "%s" is the current directory' % cwd.replace('"', '""'))
        elif cmd == "CWD":
            if SCENARIO == "record" and arg == "..":
                say("250 went up by CWD ..")
            else:
                cwd = os.path.normpath(path_of(arg)) if arg != "/" else "/"
                say("250 ok")
        elif cmd == "CDUP":
            cwd = os.path.dirname(cwd.rstrip("/")) or "/"
            say("250 went up by CDUP")
        elif cmd == "EPSV" and SCENARIO == "bad_epsv":
            say("229 Entering extended passive mode (|||123456789012|)")
        elif cmd == "PASV" and SCENARIO == "bad_pasv":
            say("227 Entering passive mode (127,0,0,1,300,1)")
        elif cmd == "EPSV":
            if SCENARIO in ("pasv_foreign", "pasv_only", "bad_pasv"):
                say("500 no EPSV here")
                continue
            pasv = socket.socket()
            pasv.bind(("127.0.0.1", 0))
            pasv.listen(1)
            say("229 Entering extended passive mode (|||%d|)" % pasv.getsockname()[1])
            active = None
        elif cmd == "PASV":
            pasv = socket.socket()
            pasv.bind(("127.0.0.1", 0))
            pasv.listen(1)
            port = pasv.getsockname()[1]
            host = "127,0,0,1" if SCENARIO == "pasv_only" else "10,1,2,3"
            say("227 Entering passive mode (%s,%d,%d)" % (host, port // 256, port % 256))
            active = None
        elif cmd == "EPRT" and SCENARIO == "port_only":
            say("500 EPRT not understood")
        elif cmd == "EPRT":
            parts = arg.split(arg[0])
            active = (parts[2], int(parts[3]))
            say("200 ok")
        elif cmd == "PORT":
            n = arg.split(",")
            active = (".".join(n[:4]), int(n[4]) * 256 + int(n[5]))
            say("200 ok")
        elif cmd in ("MLSD", "LIST"):
            say("150 here it comes")
            d = data_conn()
            d.sendall(("\r\n".join(listing_for(cwd)) + "\r\n").encode("utf-8", "surrogateescape"))
            d.close()
            say("226 done")
        elif cmd == "STOR" and SCENARIO == "hangup":
            return
        elif cmd == "STOR":
            if SCENARIO == "active_foreign":
                try:
                    d = data_conn()
                    say("150 go ahead")
                    d.recv(1)  # the client should refuse us: nothing arrives
                except OSError:
                    pass
                say("426 nobody talked to me")
                continue
            say("150 go ahead")
            d = data_conn()
            buf = b""
            while True:
                chunk = d.recv(65536)
                if not chunk:
                    break
                buf += chunk
            d.close()
            FILES[path_of(arg)] = buf
            say("226 stored")
        elif cmd == "RETR":
            body = FILES.get(path_of(arg), b"abc")
            say("150 sending (%d bytes)" % len(body))
            d = data_conn()
            d.sendall(body)
            d.close()
            say("226 sent")
        elif cmd in ("XCRC", "XMD5", "XSHA1") and SCENARIO == "refused_checksum":
            say("550 checksums are switched off here")
        elif cmd in ("XCRC", "XMD5", "XSHA1") and SCENARIO == "split_checksum" and " " in arg:
            say("501 Invalid number of arguments")
        elif cmd in ("XCRC", "XMD5", "XSHA1") and SCENARIO == "split_checksum" and not FILES.get(path_of(arg)):
            say("501 Requested range is empty")
        elif cmd == "XSHA1" and SCENARIO == "hash_and_x":
            say("250 " + "0" * 40)
        elif cmd == "XCRC":
            body = FILES.get(path_of(arg), b"abc")
            crc = zlib.crc32(body) & 0xFFFFFFFF
            if SCENARIO == "bad_checksum":
                crc ^= 0x1
            say("250 %08X" % crc)
        elif cmd in ("XMD5", "XSHA1"):
            body = FILES.get(path_of(arg), b"abc")
            h = hashlib.md5(body) if cmd == "XMD5" else hashlib.sha1(body)
            say("250 " + h.hexdigest().upper())
        elif cmd == "HASH":
            body = FILES.get(path_of(arg), b"abc")
            algo = {"SHA-1": hashlib.sha1, "MD5": hashlib.md5, "SHA-256": hashlib.sha256}.get(hash_algo)
            if algo is None:
                say("213 %s 0-%d %08x %s" % (hash_algo, len(body), zlib.crc32(body) & 0xFFFFFFFF, arg))
            else:
                say("213 %s 0-%d %s %s" % (hash_algo, len(body), algo(body).hexdigest(), arg))
        elif cmd == "RNFR":
            rename_from = path_of(arg)
            say("350 ready for RNTO" if rename_from in FILES else "550 no such file")
        elif cmd == "RNTO":
            if SCENARIO == "no_rename" and path_of(arg) in FILES:
                say("550 Cannot create a file when that file already exists.")
            else:
                FILES[path_of(arg)] = FILES.pop(rename_from)
                say("250 renamed")
        elif cmd == "DELE":
            say("250 deleted" if FILES.pop(path_of(arg), None) is not None else "550 no such file")
        elif cmd == "MLST":
            say("500 no MLST")
        elif cmd == "QUIT":
            say("221 bye")
            return
        else:
            say("502 not implemented")


def main():
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(8)
    print(srv.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    while True:
        conn, _ = srv.accept()
        threading.Thread(target=lambda c=conn: (serve(c), c.close()), daemon=True).start()


if __name__ == "__main__":
    main()
