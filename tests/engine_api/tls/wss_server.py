#!/usr/bin/env python3
"""A loopback web socket server over TLS that echoes frames.

wss_server.py CERTIFICATE KEY: prints "port N" once it listens, then serves connections one
after another until it is killed. The 101 answer and a "welcome" text frame leave in one write;
every frame the client sends comes back unmasked, a close frame ends the connection."""
import base64
import hashlib
import socket
import ssl
import struct
import sys

context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
listener = socket.create_server(("127.0.0.1", 0))
print("port", listener.getsockname()[1], flush=True)


def exactly(reader, count):
    data = reader.read(count)
    if len(data) != count:
        raise EOFError("the client closed the connection")
    return data


def frame(opcode, payload):
    size = len(payload)
    if size < 126:
        head = struct.pack("!BB", 0x80 | opcode, size)
    elif size < 65536:
        head = struct.pack("!BBH", 0x80 | opcode, 126, size)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 127, size)
    return head + payload


def session(peer):
    reader = peer.makefile("rb")
    key = ""
    while (line := reader.readline().decode().strip()) != "":
        if line.lower().startswith("sec-websocket-key:"):
            key = line.split(":", 1)[1].strip()
    accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
    answer = ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: " + accept.decode() + "\r\n\r\n").encode()
    peer.sendall(answer + frame(1, b"welcome"))
    while True:
        first, second = exactly(reader, 2)
        size = second & 0x7F
        if size == 126:
            size = struct.unpack("!H", exactly(reader, 2))[0]
        elif size == 127:
            size = struct.unpack("!Q", exactly(reader, 8))[0]
        mask = exactly(reader, 4) if second & 0x80 else b"\0\0\0\0"
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(exactly(reader, size)))
        peer.sendall(frame(first & 0x0F, payload))
        if first & 0x0F == 8:
            return


while True:
    connection, _ = listener.accept()
    try:
        with context.wrap_socket(connection, server_side=True) as peer:
            peer.settimeout(20)
            session(peer)
    except (OSError, EOFError, ValueError):
        pass
