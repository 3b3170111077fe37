#!/usr/bin/env python3
"""A web service that accepts every connection and never answers, or, with --trickle,
answers 200 with a long body one byte every half second. With --upstream URL it answers
as the service at URL instead (forwarding each request to it), except requests whose
target holds one of the texts given with --hold (comma-separated), which it holds as
above: a service that stops answering some of its methods. With --hold-ms MS as well it
answers those too, as the upstream service does, once it has held them MS ms: a slow
service. With --delay MS, every forwarded answer is sent MS milliseconds after its request
came: a service slow in all its methods.

Usage: silent_service.py PORT_FILE [PORT] [--trickle]
                         [--upstream URL [--hold TEXT[,TEXT] [--hold-ms MS]] [--delay MS]]
Listens on 127.0.0.1 (PORT, or a free port), writes the port to PORT_FILE, and prints
"accepted" for each connection, "request <target>" for each request it reads, and
"held <ms> <epoch ms>" once the connection is closed: how long it was open, and when it
was closed; "answered <target>" for a held request answered after its hold.
"""
import http.client
import selectors
import socket
import sys
import time
import urllib.parse

args = []
trickle = False
upstream = None
hold = []
hold_ms = None
delay = 0.0
argv = sys.argv[1:]
while argv:
    arg = argv.pop(0)
    if arg == "--trickle":
        trickle = True
    elif arg == "--upstream":
        upstream = urllib.parse.urlsplit(argv.pop(0))
    elif arg == "--delay":
        delay = int(argv.pop(0)) / 1000.0
    elif arg == "--hold":
        hold = [text for text in argv.pop(0).split(",") if text]
    elif arg == "--hold-ms":
        hold_ms = int(argv.pop(0))
    else:
        args.append(arg)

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
held = set()  # connections whose request is being held
next_byte_at = {}  # trickling connections: when their next byte is due
answer_at = {}  # connections answered later: (when, target, whether to print "answered")


def close(connection):
    opened = accepted_at.pop(connection)
    received.pop(connection, None)
    held.discard(connection)
    next_byte_at.pop(connection, None)
    answer_at.pop(connection, None)
    watch.unregister(connection)
    connection.close()
    print("held %d %d" % (round((time.monotonic() - opened) * 1000), round(time.time() * 1000)), flush=True)


def forward(connection, target):
    """Answers with what the upstream service answers, then closes the connection; true
    when the answer was sent."""
    sent = False
    client = http.client.HTTPConnection(upstream.hostname, upstream.port, timeout=30)
    try:
        client.request("GET", target)
        answer = client.getresponse()
        body = answer.read()
        head = "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
            answer.status, answer.reason, answer.getheader("Content-Type", "text/plain"), len(body))
        connection.sendall(head.encode("latin-1") + body)
        sent = True
    except OSError:
        pass
    finally:
        client.close()
    close(connection)
    return sent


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
            close(connection)
            continue
        if connection in held or connection in answer_at:
            continue
        received[connection] += data
        if b"\r\n\r\n" not in received[connection]:
            continue
        target = received[connection].split(b"\r\n", 1)[0].split(b" ")[1].decode("latin-1")
        print("request %s" % target, flush=True)
        if upstream is not None and not any(text in target for text in hold):
            if delay > 0:
                answer_at[connection] = (time.monotonic() + delay, target, False)
            else:
                forward(connection, target)
            continue
        held.add(connection)
        if hold_ms is not None:
            answer_at[connection] = (time.monotonic() + hold_ms / 1000, target, True)
        elif trickle:
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                               b"Content-Length: 100000\r\nConnection: close\r\n\r\n")
            next_byte_at[connection] = time.monotonic() + 0.5
    now = time.monotonic()
    for connection, (due, target, report) in list(answer_at.items()):
        if now >= due:
            del answer_at[connection]
            if forward(connection, target) and report:
                print("answered %s" % target, flush=True)
    for connection, due in list(next_byte_at.items()):
        if now >= due:
            try:
                connection.send(b"x")
            except OSError:
                pass
            next_byte_at[connection] = now + 0.5
