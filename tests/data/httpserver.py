#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 for the update tests.

Usage: httpserver.py ROOT. Prints the port it listens on, then serves what ROOT/routes.json says
(re-read at every request, so a test may change it while the server runs):
  {"/path": {"status": 200, "body": "text", "file": "name in ROOT", "delay": 0.0,
             "headers": {"Location": "..."}, "cut": N}}
("cut" sends only the first N bytes of a body whose full length was announced.)
A request whose path (with its query, else without) has no route gets 404. Every request is
appended to ROOT/requests.log as its path, one a line.
"""
import json
import os
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = sys.argv[1]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(ROOT, "requests.log"), "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        try:
            with open(os.path.join(ROOT, "routes.json"), encoding="utf-8") as f:
                routes = json.load(f)
        except FileNotFoundError:
            routes = {}
        route = routes.get(self.path) or routes.get(self.path.split("?", 1)[0])
        if route is None:
            route = {"status": 404, "body": "<html><body>Not found</body></html>"}
        time.sleep(route.get("delay", 0))
        if "file" in route:
            with open(os.path.join(ROOT, route["file"]), "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode("utf-8")
        self.send_response(route.get("status", 200))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        cut = route.get("cut")
        self.wfile.write(body if cut is None else body[:cut])


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
