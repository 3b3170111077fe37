#!/usr/bin/env python3
"""HTTP server on 127.0.0.1 for the installer tests: answers 200 to every GET and
appends each request target to a file, one a line.
Usage: loopback_server.py <port file> <request file>"""
import http.server
import os
import sys

port_file, request_file = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(request_file, "a", encoding="latin-1") as out:
            out.write(self.path + "\n")
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_address[1]))
os.replace(port_file + ".tmp", port_file)
server.serve_forever()
