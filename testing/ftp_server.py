#!/usr/bin/python3
"""Real FTP server for the tests and the benchmark: pyftpdlib on 127.0.0.1.

usage: ftp_server.py ROOT [--no-mlsd] [--deny FOLDER]... [--log FILE] [--tls CERT KEY [--tls-optional]]
                      [--throttle BYTES]
Binds a free port, prints it on one line and serves ROOT to the user "user"
(password "secret", every permission) and to anonymous (read only). Ends when
its standard input closes, so a crashed test never leaves it behind.
--deny FOLDER (relative to ROOT) takes every permission on it away, so
nobody may enter, list or change it. --log FILE writes every command
received to FILE ("<- STOR name"), so a test can tell what was sent.
--tls CERT KEY serves FTPS (explicit TLS: AUTH TLS, PBSZ, PROT; python3-openssl)
with the PEM certificate CERT and its key KEY, and requires it for the login
and the data connections (with --tls-optional it offers TLS and takes plain
sessions too).
--throttle BYTES limits every data connection to BYTES per second, so a
test can act while a transfer runs.
"""
import logging
import os
import sys
import threading

from pyftpdlib.handlers import asynchat
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    root = sys.argv[1]
    authorizer = DummyAuthorizer()
    authorizer.add_user("user", "secret", root, perm="elradfmwMT")
    authorizer.add_anonymous(root)
    args = sys.argv[2:]
    for i, a in enumerate(args):
        if a == "--deny":
            os.makedirs(os.path.join(root, args[i + 1]), exist_ok=True)
            for who in ("user", "anonymous"):
                authorizer.override_perm(who, os.path.join(root, args[i + 1]), "", recursive=True)

    base = FTPHandler
    if "--tls" in args:
        from pyftpdlib.handlers import TLS_FTPHandler

        base = TLS_FTPHandler
        base.certfile = args[args.index("--tls") + 1]
        base.keyfile = args[args.index("--tls") + 2]
        base.tls_control_required = "--tls-optional" not in args
        base.tls_data_required = "--tls-optional" not in args

    class Handler(base):
        def push(self, data):
            # replies quote names, which may hold any bytes (see unicode_errors)
            asynchat.async_chat.push(self, data.encode("utf8", "surrogateescape"))

    Handler.authorizer = authorizer
    Handler.banner = "KestLoomz test server ready."
    # names are bytes: whatever a client sends arrives on disk unchanged
    Handler.unicode_errors = "surrogateescape"
    if "--no-mlsd" in sys.argv:
        Handler.proto_cmds = {k: v for k, v in base.proto_cmds.items() if k not in ("MLSD", "MLST")}
    if "--throttle" in args:
        limit = int(args[args.index("--throttle") + 1])

        class Throttled(ThrottledDTPHandler):
            read_limit = limit
            write_limit = limit

        Handler.dtp_handler = Throttled
    if "--log" in args:
        logging.basicConfig(filename=args[args.index("--log") + 1], level=logging.DEBUG)
    else:
        logging.basicConfig(level=logging.ERROR)
    server = FTPServer(("127.0.0.1", 0), Handler)
    server.max_cons = 64
    print(server.address[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
