#!/usr/bin/python3
"""An FTP server that drops every transfer halfway: a download of any file sends half of the
size it announced and then closes both connections, except "slow.bin", which trickles 1 kB
every 0.1 s; an upload is cut off after its first 100 kB. Listing and log-in work; a listing
with a mask starting "endless" never ends. Writes its
port to the file named by the first argument."""
import socket
import sys
import threading
import time

SIZE = 4_000_000


def serve(conn):
    f = conn.makefile("rb")
    data_listener = None

    def reply(text):
        conn.sendall((text + "\r\n").encode())

    def data_connection():
        c, _ = data_listener.accept()
        return c

    reply("220 fault server")
    try:
        for raw in f:
            line = raw.decode("latin-1").rstrip("\r\n")
            cmd, _, arg = line.partition(" ")
            cmd = cmd.upper()
            if cmd == "USER":
                reply("331 password please")
            elif cmd == "PASS":
                reply("230 logged in")
            elif cmd == "PWD":
                reply('257 "/" is the current folder')
            elif cmd in ("CWD", "TYPE"):
                reply("250 ok" if cmd == "CWD" else "200 ok")
            elif cmd == "EPSV":
                data_listener = socket.socket()
                data_listener.bind(("127.0.0.1", 0))
                data_listener.listen(1)
                reply("229 Entering Extended Passive Mode (|||%d|)" % data_listener.getsockname()[1])
            elif cmd == "SIZE":
                reply("213 %d" % SIZE)
            elif cmd == "LIST" and arg.startswith("endless"):
                # A listing that never ends (bounded by time, as the tests' loops are).
                reply("150 listing")
                d = data_connection()
                line = b"-rw-r--r--    1 ftp ftp 1 Dec 16 02:15 " + b"n" * 200 + b"\r\n"
                until = time.monotonic() + 40
                try:
                    while time.monotonic() < until:
                        d.sendall(line * 300)
                except OSError:
                    pass
                d.close()
                reply("226 done")
            elif cmd == "LIST":
                reply("150 listing")
                d = data_connection()
                d.sendall(b"-rw-r--r--    1 ftp ftp %d Dec 16 02:15 %s\r\n" % (SIZE, arg.encode() or b"drop.bin"))
                d.close()
                reply("226 done")
            elif cmd == "RETR":
                reply("150 sending %d bytes" % SIZE)
                d = data_connection()
                if arg == "slow.bin":
                    for _ in range(SIZE // 1000):
                        d.sendall(b"s" * 1000)
                        time.sleep(0.1)
                d.sendall(b"x" * (SIZE // 2))
                d.close()
                conn.close()
                return
            elif cmd == "STOR":
                reply("150 go ahead")
                d = data_connection()
                got = 0
                while got < 100_000:
                    chunk = d.recv(65536)
                    if not chunk:
                        break
                    got += len(chunk)
                d.close()
                conn.close()
                return
            elif cmd == "QUIT":
                reply("221 bye")
                conn.close()
                return
            else:
                reply("502 not here")
    except OSError:
        pass


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    with open(sys.argv[1] + ".tmp", "w") as out:
        out.write(str(listener.getsockname()[1]))
    import os
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
