#!/usr/bin/python3
"""A local SMTP server for the mail tests (Debian's python3-aiosmtpd).

Listens on 127.0.0.1 on a free port and prints "PORT <n>" once it does.
Every received message is decoded with Python's own e-mail parser and written
as JSON to <out>/msg-<n>.json; every event of a session (EHLO with
whether TLS is on, AUTH, refused recipient, DATA) is appended to <out>/events.log.

  --tls none|starttls|implicit   STARTTLS offered (and required for AUTH), or TLS from the first byte
  --cert FILE --key FILE         the server's certificate and key
  --user NAME:PASSWORD           the one login that is accepted
  --auth-without-tls             offer AUTH on a plain connection too (to catch clients that use it)
  --refuse TEXT                  refuse recipients whose address contains TEXT (550)
  --out DIR                      where messages and events go
"""

import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--tls", default="none", choices=["none", "starttls", "implicit"])
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", default="")
    p.add_argument("--auth-without-tls", action="store_true")
    p.add_argument("--refuse", default="")
    p.add_argument("--out", required=True)
    a = p.parse_args()
    os.makedirs(a.out, exist_ok=True)
    events_path = os.path.join(a.out, "events.log")

    def event(text):
        with open(events_path, "a", encoding="utf-8") as f:
            f.write(text + "\n")

    counter = {"n": 0}

    def on_tls(server):
        return server.transport.get_extra_info("ssl_object") is not None

    class Handler:
        async def handle_EHLO(self, server, session, envelope, hostname, responses):
            event("EHLO tls=%s" % on_tls(server))
            session.host_name = hostname
            return responses

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if a.refuse and a.refuse in address:
                event("RCPT refused " + address)
                return "550 5.1.1 No such user here"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            counter["n"] += 1
            msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
            body = msg.get_body(preferencelist=("html", "plain"))
            obj = server.transport.get_extra_info("ssl_object")
            tls_version = obj.version() if obj else None
            record = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "subject": str(msg["subject"]),
                "from": str(msg["from"]),
                "to": str(msg["to"]),
                "content_type": body.get_content_type() if body else None,
                "charset": body.get_content_charset() if body else None,
                "transfer_encoding": str(body["content-transfer-encoding"]) if body else None,
                "body": body.get_content() if body else None,
                "tls_version": tls_version,
                "authenticated": session.authenticated,
            }
            path = os.path.join(a.out, "msg-%d.json" % counter["n"])
            with open(path + ".tmp", "w", encoding="utf-8") as f:
                json.dump(record, f, ensure_ascii=False)
            os.replace(path + ".tmp", path)
            event("DATA")
            return "250 Message accepted for delivery"

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace") if auth_data.login else ""
        password = auth_data.password.decode("utf-8", "replace") if auth_data.password else ""
        ok = bool(a.user) and a.user == login + ":" + password
        event("AUTH %s %s tls=%s" % (mechanism, "ok" if ok else "refused", on_tls(server)))
        return AuthResult(success=ok, handled=False)

    context = None
    if a.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    def factory():
        kwargs = dict(authenticator=authenticator if a.user or a.auth_without_tls else None,
                      auth_require_tls=not a.auth_without_tls and a.tls != "implicit")
        if a.tls == "starttls":
            kwargs.update(tls_context=context, require_starttls=False)
        return SMTP(Handler(), hostname="testsmtp.local", **kwargs)

    async def serve():
        server = await asyncio.get_running_loop().create_server(
            factory, host="127.0.0.1", port=0, ssl=context if a.tls == "implicit" else None)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        async with server:
            await server.serve_forever()

    try:
        asyncio.run(serve())
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
