#!/usr/bin/env python3
"""Loopback HTTP(S) server for the service client's tests.

Binds 127.0.0.1 on a free port and prints the port on its first output line.
Every GET it receives is appended to the --log file as one JSON line (method,
path, HTTP version, headers in the order sent) before the reply goes out, so
a client that has its reply can read its request from the log. The reply is
--status with --body; --stall makes it wait that many seconds between the
headers and the body. --cert/--key serve TLS instead of plain HTTP.
"""
import argparse
import json
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--body", default="")
    parser.add_argument("--stall", type=float, default=0.0)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    log_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            entry = {
                "method": self.command,
                "path": self.path,
                "version": self.request_version,
                "headers": [[name, value] for name, value in self.headers.items()],
            }
            with log_lock, open(args.log, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry) + "\n")
            body = args.body.encode("utf-8")
            self.send_response(args.status)
            self.send_header("Content-Type", "text/xml; charset=UTF-8")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.flush()
            if args.stall > 0:
                time.sleep(args.stall)
            self.wfile.write(body)

        def log_message(self, *unused):
            pass

    class Server(ThreadingHTTPServer):
        daemon_threads = True

        def handle_error(self, request, client_address):
            pass  # clients that hang up or refuse our certificate are expected

    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
