#!/usr/bin/python3
# The mail tests' SMTP server (aiosmtpd) on 127.0.0.1: one port with STARTTLS and AUTH (also
# allowed without TLS), one port with implicit TLS. Every message it accepts is recorded in
# RECORDS/N.json (envelope, login) and RECORDS/N.eml (the data as received), and delivered to the
# Maildir MAILDIR for the POP3 server.
#   mail_smtp_server.py PORTFILE RECORDS MAILDIR CERT KEY USER PASSWORD
# Writes "PORT TLSPORT" to PORTFILE once both listen.
import asyncio
import json
import mailbox
import os
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

port_file, records, maildir, cert, key, user, password = sys.argv[1:8]
os.makedirs(records, exist_ok=True)
count = 0


class Recorder:
    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        data = envelope.original_content
        with open(os.path.join(records, "%d.eml" % count), "wb") as f:
            f.write(data)
        with open(os.path.join(records, "%d.json" % count), "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "login": session.auth_data.decode() if isinstance(session.auth_data, bytes)
                       else session.auth_data,
                       "tls": session.ssl is not None}, f)
        # The Maildir holds messages with LF line ends; the POP3 server sends them with CR LF.
        box = mailbox.Maildir(maildir, create=True)
        box.add(data.replace(b"\r\n", b"\n"))
        return "250 Message accepted for delivery"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user \
        and auth_data.password.decode() == password
    return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)


def tls_context():
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(cert, key)
    return ctx


class AuthController(Controller):
    def factory(self):
        return SMTP(self.handler, tls_context=self.tls, authenticator=authenticate,
                    auth_require_tls=False, hostname="mail.test")

    def __init__(self, tls, **kwargs):
        self.tls = tls
        super().__init__(Recorder(), hostname="127.0.0.1", port=free_port(), **kwargs)


def free_port():
    import socket
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


plain = AuthController(tls_context())
plain.start()
implicit = AuthController(None, ssl_context=tls_context())
implicit.start()
tmp = port_file + ".tmp"
with open(tmp, "w") as f:
    f.write("%d %d\n" % (plain.port, implicit.port))
os.rename(tmp, port_file)
try:
    asyncio.get_event_loop().run_forever()
except KeyboardInterrupt:
    pass
