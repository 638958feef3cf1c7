#!/usr/bin/python3
"""A loopback FTP server for tests. Prints "PORT <n>" once it listens, then serves one user
whose files land in --root (on --port, else a free one); each received file's name is appended to --received, one a line.
With --silent it accepts connections and never says a word; with --certfile it asks for TLS
(explicit, AUTH TLS) on the control and data connections. With --stall NAME it takes the file
NAME (every file when NAME is empty) and then never answers on that connection again; with
--full it refuses every file for want of room (452); with --refuse NAME (repeatable) it refuses
that file (550) and takes the others; with --read-only the user may list and read, but neither
make folders nor store files."""

import argparse
import os
import socket
import sys
import time


def silent(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def serve(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root,
                        perm="elr" if args.read_only else "elradfmw")
    base = TLS_FTPHandler if args.certfile else FTPHandler

    class Handler(base):
        stalled = False
        storing = None

        def respond(self, resp, *rest, **named):
            if self.stalled:
                return
            if (args.stall is not None and resp.startswith("226")
                    and args.stall in ("", self.storing)):
                self.stalled = True
                return
            super().respond(resp, *rest, **named)

        def ftp_STOR(self, file, mode="w"):
            if args.full:
                self.respond("452 Insufficient storage space in system.")
                return
            if os.path.basename(file) in args.refuse:
                self.respond("550 Not allowed to store that file here.")
                return
            self.storing = os.path.basename(file)
            return super().ftp_STOR(file, mode)

        def on_login(self, username):
            # A slow server: every login holds the whole server up for a while.
            time.sleep(args.login_delay)

        def on_file_received(self, file):
            with open(args.received, "a") as f:
                f.write(os.path.relpath(file, args.root) + "\n")

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.auth_failed_timeout = 0.01   # tests try wrong passwords
    if args.certfile:
        Handler.certfile = args.certfile
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    FTPServer.allow_reuse_address = True
    server = FTPServer(("127.0.0.1", args.port), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root")
    parser.add_argument("--user", default="nivo")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--received")
    parser.add_argument("--certfile")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--login-delay", type=float, default=0)
    parser.add_argument("--stall")
    parser.add_argument("--full", action="store_true")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--read-only", action="store_true")
    args = parser.parse_args()
    if args.silent:
        silent(args.port)
    else:
        import logging
        logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
        serve(args)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        time.sleep(0)
