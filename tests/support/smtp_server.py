#!/usr/bin/python3
"""A real SMTP server on loopback for the mail tests (aiosmtpd).

Prints "PORT <n>" once it listens on a free port, then writes every message it accepts to
OUT/<n>.json: the envelope, the login used, the headers and the body as Python's e-mail parser
reads them, and the raw text. Ends on SIGTERM.
"""
import argparse
import asyncio
import email
import email.policy
import json
import logging
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Handler:
    def __init__(self, out, refuse, slow):
        self.out = out
        self.slow = slow
        self.refuse = set(a.lower() for a in refuse)
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse:
            return "550 5.1.1 No such mailbox here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.slow:
            await asyncio.sleep(self.slow)
        raw = envelope.original_content or envelope.content
        # Read with local line ends, as a mail program shows the message.
        message = email.message_from_bytes(raw.replace(b"\r\n", b"\n"),
                                           policy=email.policy.default)
        self.count += 1
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data.decode() if isinstance(session.auth_data, bytes)
            else session.auth_data,
            "tls": session.ssl is not None,
            "headers": [[name, str(value)] for name, value in message.items()],
            "subject": str(message["subject"]),
            "date": message["date"].datetime.isoformat()
            if message["date"] is not None and message["date"].datetime else None,
            "content_type": message.get_content_type(),
            "charset": message.get_content_charset(),
            "body": message.get_content(),
            "raw": raw.decode("utf-8", "replace"),
        }
        path = os.path.join(self.out, "%03d.json" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False, indent=1)
        os.rename(path + ".part", path)
        return "250 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--auth", nargs=2, metavar=("USER", "PASSWORD"))
    parser.add_argument("--refuse-starttls", action="store_true",
                        help="offer STARTTLS, answer it with 454, and take mail in plain text")
    parser.add_argument("--slow", type=float, default=0,
                        help="seconds to wait before answering a message's data")
    args = parser.parse_args()
    # A refused handshake is a case under test, not news.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    context = None
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (args.auth is not None and auth_data.login.decode() == args.auth[0]
              and auth_data.password.decode() == args.auth[1])
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)

    handler = Handler(args.out, args.refuse, args.slow)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    class RefusingStartTls(SMTP):
        async def smtp_STARTTLS(self, arg):
            await self.push("454 4.7.0 TLS not available due to temporary reason")

    def factory():
        if args.refuse_starttls:
            return RefusingStartTls(handler, hostname="localhost", tls_context=context,
                                    require_starttls=False,
                                    authenticator=authenticator if args.auth else None,
                                    auth_required=args.auth is not None,
                                    auth_require_tls=False, loop=loop)
        return SMTP(handler, hostname="localhost", tls_context=context,
                    require_starttls=context is not None,
                    authenticator=authenticator if args.auth else None,
                    auth_required=args.auth is not None,
                    auth_require_tls=context is not None, loop=loop)

    server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=0))
    port = server.sockets[0].getsockname()[1]
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    print("PORT %d" % port, flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
