#!/usr/bin/python3
"""A telnet test device on 127.0.0.1: negotiates options (asks for the terminal type, offers
echo and suppress-go-ahead), then a log-in and a prompt "device> " with a few commands:
  echo TEXT   answers TEXT          ttype   answers the terminal type the client sent
  latin1      answers bytes of Latin-1 and an escaped byte 255
  slow        answers "late" after 3 seconds
  quit        says bye and closes
Every data byte received (negotiation taken out) is appended to the file named by the second
argument; the port goes to the file named by the first."""
import os
import socket
import sys
import threading
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
TTYPE, ECHO, SGA = 24, 1, 3


class Session:
    def __init__(self, conn, log_path):
        self.conn = conn
        self.log_path = log_path
        self.pending = b""
        self.ttype = b"(none)"
        self.negotiation = []

    def send(self, data):
        self.conn.sendall(data)

    def read_data(self):
        """Bytes of data from the next chunk, telnet commands handled and taken out."""
        chunk = self.conn.recv(4096)
        if not chunk:
            raise EOFError
        out = bytearray()
        i = 0
        while i < len(chunk):
            b = chunk[i]
            if b != IAC:
                out.append(b)
                i += 1
                continue
            cmd = chunk[i + 1]
            if cmd == IAC:
                out.append(IAC)
                i += 2
            elif cmd in (DO, DONT, WILL, WONT):
                opt = chunk[i + 2]
                self.negotiation.append((cmd, opt))
                if cmd == WILL and opt == TTYPE:
                    self.send(bytes([IAC, SB, TTYPE, 1, IAC, SE]))
                i += 3
            elif cmd == SB:
                end = chunk.index(bytes([IAC, SE]), i)
                body = chunk[i + 2:end]
                if body[:2] == bytes([TTYPE, 0]):
                    self.ttype = bytes(body[2:])
                i = end + 2
            else:
                i += 2
        with open(self.log_path, "ab") as f:
            f.write(out)
        return bytes(out)

    def read_line(self):
        while b"\r\n" not in self.pending:
            self.pending += self.read_data()
        line, self.pending = self.pending.split(b"\r\n", 1)
        return line

    def run(self):
        self.send(bytes([IAC, DO, TTYPE, IAC, WILL, ECHO, IAC, WILL, SGA]))
        self.send(b"Welcome to the test device\r\nlogin: ")
        self.read_line()
        self.send(b"Password: ")
        self.read_line()
        self.send(b"\r\ndevice> ")
        while True:
            line = self.read_line()
            if line.startswith(b"echo "):
                self.send(line[5:] + b"\r\ndevice> ")
            elif line == b"ttype":
                self.send(self.ttype + b"\r\ndevice> ")
            elif line == b"latin1":
                self.send(b"caf\xe9 \xff\xff!\r\ndevice> ")
            elif line == b"slow":
                time.sleep(3)
                self.send(b"late\r\ndevice> ")
            elif line == b"flood":
                # Text without end, as fast as the engine reads it; bounded, as every loop of
                # the tests' servers is.
                chunk = b"x" * 65536
                until = time.monotonic() + 40
                while time.monotonic() < until:
                    self.send(chunk)
                self.conn.close()
                return
            elif line == b"quit":
                self.send(b"bye\r\n")
                self.conn.close()
                return
            else:
                self.send(b"?\r\ndevice> ")


def serve(conn, log_path):
    try:
        Session(conn, log_path).run()
    except (EOFError, OSError, ValueError, IndexError):
        pass
    conn.close()


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    with open(sys.argv[1] + ".tmp", "w") as out:
        out.write(str(listener.getsockname()[1]))
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, sys.argv[2]), daemon=True).start()


main()
