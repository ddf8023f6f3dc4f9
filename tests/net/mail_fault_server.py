#!/usr/bin/python3
# A misbehaving mail server on 127.0.0.1 for the mail tests' faults.
#   mail_fault_server.py PORT MODE
# MODE: silent        accepts connections and never says a word
#       smtp-close    an SMTP server that drops the connection in the middle of the message data
#       smtp-greet-refuse  an SMTP server whose greeting refuses the session (554)
#       smtp-refuse-rcpt  an SMTP server that refuses every recipient (550 5.1.1)
#       pop3-close    a POP3 server with two messages that drops the connection in the middle of
#                     the second
#       pop3-endless  a POP3 server listing one message of 100 bytes whose RETR never ends
#       pop3-endless-list  a POP3 server whose LIST never ends
import socketserver
import sys
import time

port, mode = int(sys.argv[1]), sys.argv[2]

FIRST = (b"From: a@example.test\r\nTo: b@example.test\r\nSubject: first\r\n\r\n"
         + b"first body line\r\n" * 200)
SECOND = (b"From: a@example.test\r\nTo: b@example.test\r\nSubject: second\r\n\r\n"
          + b"second body line\r\n" * 2000)


class Handler(socketserver.StreamRequestHandler):
    def say(self, text):
        self.wfile.write(text.encode() + b"\r\n")
        self.wfile.flush()

    def handle(self):
        if mode == "silent":
            time.sleep(60)
        elif mode == "smtp-greet-refuse":
            self.say("554 mail.test No SMTP service here")
            self.rfile.readline()
        elif mode in ("smtp-close", "smtp-refuse-rcpt"):
            self.smtp_close()
        elif mode in ("pop3-close", "pop3-endless", "pop3-endless-list"):
            self.pop3_close()

    def endless(self, chunk):
        """Sends chunk again and again until the client hangs up (or two minutes pass)."""
        end = time.monotonic() + 120
        try:
            while time.monotonic() < end:
                self.wfile.write(chunk)
        except OSError:
            pass

    def smtp_close(self):
        self.say("220 mail.test ready")
        while True:
            line = self.rfile.readline()
            if not line:
                return
            verb = line.split(b" ")[0].strip().upper()
            if verb == b"EHLO":
                self.say("250-mail.test\r\n250 8BITMIME")
            elif verb == b"RCPT" and mode == "smtp-refuse-rcpt":
                self.say("550 5.1.1 No such user here")
            elif verb == b"DATA":
                self.say("354 go ahead")
                self.rfile.read(300)
                return  # the connection drops in the middle of the data
            elif verb == b"QUIT":
                self.say("221 bye")
                return
            else:
                self.say("250 OK")

    def pop3_close(self):
        self.say("+OK ready")
        while True:
            line = self.rfile.readline()
            if not line:
                return
            words = line.strip().split(b" ")
            verb = words[0].upper()
            if verb == b"CAPA":
                self.say("-ERR no capabilities")
            elif verb in (b"USER", b"PASS", b"NOOP"):
                self.say("+OK")
            elif verb == b"LIST" and mode == "pop3-endless-list":
                self.say("+OK")
                self.endless(b"".join(b"%d 100\r\n" % n for n in range(1, 5000)))
                return
            elif verb == b"LIST" and mode == "pop3-endless":
                self.say("+OK 1 messages\r\n1 100\r\n.")
            elif verb == b"RETR" and mode == "pop3-endless":
                self.say("+OK 100 octets")
                self.endless(FIRST)
                return
            elif verb == b"LIST":
                self.say("+OK 2 messages\r\n1 %d\r\n2 %d\r\n." % (len(FIRST), len(SECOND)))
            elif verb == b"RETR" and words[1:] == [b"1"]:
                self.say("+OK %d octets" % len(FIRST))
                self.wfile.write(FIRST + b".\r\n")
                self.wfile.flush()
            elif verb == b"RETR":
                self.say("+OK %d octets" % len(SECOND))
                self.wfile.write(SECOND[: len(SECOND) // 2])
                self.wfile.flush()
                return  # the connection drops in the middle of the message
            elif verb == b"QUIT":
                self.say("+OK bye")
                return
            else:
                self.say("-ERR unknown")


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


Server(("127.0.0.1", port), Handler).serve_forever()
