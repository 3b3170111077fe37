#!/usr/bin/env python3
"""A web service that accepts every connection and never answers, or, with --trickle,
answers 200 with a long body one byte every half second.

Usage: silent_service.py PORT_FILE [PORT] [--trickle]
Listens on 127.0.0.1 (PORT, or a free port), writes the port to PORT_FILE, and prints
"accepted" for each connection and "held <ms> <epoch ms>" once its client has closed it:
how long it was open, and when it was closed.
"""
import selectors
import socket
import sys
import time

args = [a for a in sys.argv[1:] if a != "--trickle"]
trickle = "--trickle" in sys.argv[1:]
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(args[1]) if len(args) > 1 else 0))
server.listen(16)
with open(args[0], "w") as port_file:
    port_file.write(str(server.getsockname()[1]))

watch = selectors.DefaultSelector()
watch.register(server, selectors.EVENT_READ)
accepted_at = {}
received = {}
next_byte_at = {}  # trickling connections: when their next byte is due
while True:
    for key, _ in watch.select(timeout=0.05):
        if key.fileobj is server:
            connection, _ = server.accept()
            accepted_at[connection] = time.monotonic()
            received[connection] = b""
            watch.register(connection, selectors.EVENT_READ)
            print("accepted", flush=True)
            continue
        connection = key.fileobj
        try:
            data = connection.recv(4096)
        except OSError:
            data = b""
        if not data:
            held = time.monotonic() - accepted_at.pop(connection)
            received.pop(connection, None)
            next_byte_at.pop(connection, None)
            watch.unregister(connection)
            connection.close()
            print("held %d %d" % (round(held * 1000), round(time.time() * 1000)), flush=True)
            continue
        if trickle and connection not in next_byte_at:
            received[connection] += data
            if b"\r\n\r\n" in received[connection]:
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                   b"Content-Length: 100000\r\nConnection: close\r\n\r\n")
                next_byte_at[connection] = time.monotonic() + 0.5
    now = time.monotonic()
    for connection, due in list(next_byte_at.items()):
        if now >= due:
            try:
                connection.send(b"x")
            except OSError:
                pass
            next_byte_at[connection] = now + 0.5
