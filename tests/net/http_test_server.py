#!/usr/bin/python3
"""The HTTP and HTTPS server of the network tests and benchmarks, on 127.0.0.1.

Usage: http_test_server.py PORT_FILE [CERT KEY]
Binds free ports, writes "HTTP_PORT HTTPS_PORT" (HTTPS_PORT 0 without a certificate) to
PORT_FILE once it is listening, and serves until it is ended by signal.

Pages:
  /hello             a fixed UTF-8 text
  /utf8              UTF-8 text with its charset named
  /latin1            ISO-8859-1 bytes with their charset named
  /plain-latin9      ISO-8859-15 bytes, no charset named
  /missing           404
  /redirect          302 to /hello;  /redirect-loop  302 to itself;  /redirect-to?url=U  302 to U
  /secret            basic authentication as alice / the password in SECRET_PASSWORD
  /headers           echoes User-Agent, Authorization and Via
  /echo              echoes method, content type and body; multipart forms are listed field by
                     field with each file's name, type, size and SHA-256
  /slow?s=N          waits N seconds before answering
  /drop              promises 100000 bytes, sends 50000 and closes
  /trickle?count=N&gap=G&stall=S
                     sends N bytes "x", one every G seconds; with S, promises one byte more and
                     then waits S seconds
  /bytes?n=N         N bytes of a repeating pattern (benchmarks)
  /big-header?n=N    a header line of N bytes (default 20 MB)
"""
import email.parser
import email.policy
import hashlib
import http.server
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

SECRET_PASSWORD = "s3cr:et@x"
PATTERN = bytes(range(256)) * 4096  # 1 MiB


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, body, content_type="text/plain; charset=utf-8", status=200, reason=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status, reason)
        if content_type:
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.route("GET", b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        self.route("POST", body)

    def route(self, method, body):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        if path == "/hello":
            self.reply("Hello from the test server")
        elif path == "/utf8":
            self.reply("Grüße, €uro")
        elif path == "/latin1":
            self.reply("Grüße, café".encode("iso-8859-1"), "text/plain; charset=ISO-8859-1")
        elif path == "/plain-latin9":
            self.reply("Preis: 5 €".encode("iso-8859-15"), "text/plain")
        elif path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/hello")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/redirect-loop":
            self.send_response(302)
            self.send_header("Location", "/redirect-loop")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/redirect-to":
            self.send_response(302)
            self.send_header("Location", query.get("url", ["/hello"])[0])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/big-header":
            self.send_response(200)
            try:
                self.send_header("X-Big", "a" * int(query.get("n", ["20000000"])[0]))
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")
            except OSError:
                pass  # the client gave up on the header
        elif path == "/secret":
            import base64
            expected = "Basic " + base64.b64encode(("alice:" + SECRET_PASSWORD).encode()).decode()
            if self.headers.get("Authorization") == expected:
                self.reply("Welcome, alice")
            else:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="test"')
                self.send_header("Content-Length", "0")
                self.end_headers()
        elif path == "/headers":
            lines = ["user-agent=" + str(self.headers.get("User-Agent")),
                     "authorization=" + str(self.headers.get("Authorization")),
                     "via=" + str(self.headers.get("Via")),
                     "path=" + self.path]
            self.reply("\n".join(lines))
        elif path == "/echo":
            self.reply(self.describe(method, body))
        elif path == "/slow":
            time.sleep(float(query.get("s", ["5"])[0]))
            self.reply("slow page")
        elif path == "/drop":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"x" * 50000)
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif path == "/trickle":
            count = int(query.get("count", ["5"])[0])
            gap = float(query.get("gap", ["0.5"])[0])
            stall = float(query.get("stall", ["0"])[0])
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(count + (1 if stall else 0)))
            self.end_headers()
            self.wfile.flush()
            for _ in range(count):
                time.sleep(gap)
                self.wfile.write(b"x")
                self.wfile.flush()
            if stall:
                time.sleep(stall)
                self.close_connection = True
        elif path == "/bytes":
            n = int(query.get("n", ["0"])[0])
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(n))
            self.end_headers()
            while n > 0:
                chunk = PATTERN if n >= len(PATTERN) else PATTERN[:n]
                self.wfile.write(chunk)
                n -= len(chunk)
        else:
            self.send_error(404)

    def describe(self, method, body):
        content_type = self.headers.get("Content-Type", "")
        lines = ["method=" + method, "content-type=" + content_type.split(";")[0]]
        if content_type.startswith("multipart/form-data"):
            head = ("Content-Type: " + content_type + "\r\n\r\n").encode()
            message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
            for part in message.iter_parts():
                name = part.get_param("name", header="content-disposition")
                data = part.get_payload(decode=True) or b""
                filename = part.get_filename()
                if filename is None:
                    lines.append("field %s=%s" % (name, data.decode("utf-8", "replace")))
                else:
                    lines.append("file %s name=%s type=%s size=%d sha256=%s" % (
                        name, filename, part.get_content_type(), len(data),
                        hashlib.sha256(data).hexdigest()))
        else:
            lines.append("body=" + body.decode("utf-8", "replace"))
        return "\n".join(lines)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that hang up early (time-outs, stopped requests) are part of the tests.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def main():
    port_file = sys.argv[1]
    plain = Server(("127.0.0.1", 0), Handler)
    servers = [plain]
    tls_port = 0
    if len(sys.argv) > 3:
        secure = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        servers.append(secure)
        tls_port = secure.server_address[1]
    for s in servers[1:]:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    with open(port_file + ".tmp", "w") as f:
        f.write("%d %d\n" % (plain.server_address[1], tls_port))
    os.rename(port_file + ".tmp", port_file)
    plain.serve_forever()


if __name__ == "__main__":
    main()
