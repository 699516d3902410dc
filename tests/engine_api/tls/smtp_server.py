#!/usr/bin/env python3
"""A loopback SMTP server that offers STARTTLS and takes logins and mail only inside TLS.

smtp_server.py CERTIFICATE KEY LOG: prints "port N" once it listens, then serves sessions one
after another until it is killed; LOG gets a line for each login and message and for each
command refused because it came in clear."""
import socket
import ssl
import sys

certificate, key, log_path = sys.argv[1:4]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
listener = socket.create_server(("127.0.0.1", 0))
print("port", listener.getsockname()[1], flush=True)


def log(text):
    with open(log_path, "a") as out:
        out.write(text + "\n")


def session(peer):
    lines = peer.makefile("rb")
    secure = False

    def send(text):
        peer.sendall(text.encode() + b"\r\n")

    send("220 test ESMTP")
    while raw := lines.readline():
        command = raw.decode(errors="replace").rstrip("\r\n")
        verb = command.split(" ")[0].upper()
        if verb == "EHLO":
            send("250-test\r\n250 AUTH PLAIN" if secure else "250-test\r\n250 STARTTLS")
        elif verb == "STARTTLS" and not secure:
            send("220 go ahead")
            try:
                peer = context.wrap_socket(peer, server_side=True)
            except (ssl.SSLError, OSError) as error:
                log("handshake failed: " + str(error))
                return
            lines, secure = peer.makefile("rb"), True
        elif verb == "QUIT":
            send("221 bye")
            return
        elif not secure:
            log("in clear: " + command)
            send("530 issue STARTTLS first")
        elif verb == "AUTH":
            log("login: " + command)
            send("235 welcome")
        elif verb == "DATA":
            send("354 go on")
            text = b""
            while not text.endswith(b"\r\n.\r\n"):
                more = lines.readline()
                if not more:
                    return
                text += more
            subject = [line for line in text.decode().split("\r\n") if line.startswith("Subject:")]
            log("message: %s, %d bytes" % (subject[0] if subject else "(no subject)", len(text)))
            send("250 kept")
        else:
            send("250 OK")


while True:
    connection, _ = listener.accept()
    with connection:
        connection.settimeout(20)
        try:
            session(connection)
        except (OSError, UnicodeDecodeError) as error:
            log("session failed: " + str(error))
