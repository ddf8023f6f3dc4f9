#!/usr/bin/python3
"""An FTP server with implicit TLS (TLS from the first byte) that lets in only clients showing a
certificate it trusts; anonymous log-in to a folder, which it may change.
  ftp_tls_server.py PORTFILE ROOT CERT KEY CLIENT-CERT
The port goes to PORTFILE once the server listens."""
import os
import sys

from OpenSSL import SSL
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_FTPHandler
from pyftpdlib.servers import FTPServer

port_file, root, cert, key, client_cert = sys.argv[1:6]

context = SSL.Context(SSL.TLS_SERVER_METHOD)
context.use_certificate_chain_file(cert)
context.use_privatekey_file(key)
context.load_verify_locations(client_cert)
# Data connections resume the control connection's session, which a server that verifies
# clients allows only within a named session context.
context.set_session_id(b"tarnwick-ftp-test")
context.set_verify(SSL.VERIFY_PEER | SSL.VERIFY_FAIL_IF_NO_PEER_CERT, lambda conn, c, errno, depth, ok: ok)


class ImplicitTls(TLS_FTPHandler):
    ssl_context = context
    tls_control_required = True
    tls_data_required = True

    def handle(self):
        # The handshake first; the greeting follows once it is done.
        self.secure_connection(self.ssl_context)

    def handle_ssl_established(self):
        TLS_FTPHandler.handle(self)


authorizer = DummyAuthorizer()
authorizer.add_anonymous(root, perm="elradfmw")
ImplicitTls.authorizer = authorizer
ImplicitTls.passive_ports = None
server = FTPServer(("127.0.0.1", 0), ImplicitTls)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
