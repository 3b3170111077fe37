#!/usr/bin/env python3
"""A web service that accepts every connection and never answers.

Usage: silent_service.py PORT_FILE [PORT]
Listens on 127.0.0.1 (PORT, or a free port), writes the port to PORT_FILE, and prints
"accepted" for each connection and "held <ms> <epoch ms>" once its client has closed it:
how long it was open, and when it was closed.
"""
import selectors
import socket
import sys
import time

server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(sys.argv[2]) if len(sys.argv) > 2 else 0))
server.listen(16)
with open(sys.argv[1], "w") as port_file:
    port_file.write(str(server.getsockname()[1]))

watch = selectors.DefaultSelector()
watch.register(server, selectors.EVENT_READ)
accepted_at = {}
while True:
    for key, _ in watch.select():
        if key.fileobj is server:
            connection, _ = server.accept()
            accepted_at[connection] = time.monotonic()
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
            watch.unregister(connection)
            connection.close()
            print("held %d %d" % (round(held * 1000), round(time.time() * 1000)), flush=True)
