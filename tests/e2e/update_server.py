#!/usr/bin/env python3
"""A small HTTPS server for the installer's tests: serves files from a folder and, where a rule
says so, misbehaves on purpose.

    update_server.py --root DIR --cert CERT.pem --key KEY.pem --host 127.0.0.1 --port 443
                     [--rules RULES.json]

Prints "ready" once listening. RULES.json, read again for each request so that a test can change
it between requests, maps a request path to an object with any of:
  status (int), location (text), headers (more headers, by name),
  content_length (int, or null for no header), chunked (true: the body in chunked coding),
  body (text), body_file (path) or pattern (a body of N letters in the tests' pattern),
  short_body (send N bytes less than declared, then close),
  extra_body (send N bytes more than declared), stall_headers (true: never answer),
  stall_body_after (send N bytes of the body, then wait),
  echo_request (true: the body is the request line and headers as received),
  earlier_content_length (a Content-Length of this value goes out before the true one),
  switching_protocols (this text follows a 101 Switching Protocols answer, then the server
  closes the connection without a final response).
Every request appends "GET /path" to DIR/../requests.log.
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time

# A stalled answer waits at most this long, so the server never hangs a test run.
STALL_SECONDS = 300


def pattern(size):
    """The tests' pattern of letters, the same as the C++ tests make."""
    return bytes(ord("a") + i * 31 % 26 for i in range(size))


def load_rules(path):
    if not path or not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as file:
        return json.load(file)


def make_handler(root, rules_path, log_path, log_lock):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def setup(self):
            super().setup()
            # Small writes go out at once instead of waiting for the client's delayed ACK.
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def do_GET(self):
            with log_lock, open(log_path, "a", encoding="utf-8") as log:
                log.write(f"GET {self.path}\n")
            path = self.path.split("?", 1)[0]
            rule = load_rules(rules_path).get(path)
            if rule is None:
                self.serve_file(path)
            else:
                self.serve_rule(rule)

        def serve_file(self, path):
            local = os.path.realpath(os.path.join(root, path.lstrip("/")))
            inside = local.startswith(os.path.realpath(root) + os.sep)
            if not inside or not os.path.isfile(local):
                self.answer(404, {}, b"not found")
                return
            with open(local, "rb") as file:
                self.answer(200, {}, file.read())

        def serve_rule(self, rule):
            if rule.get("stall_headers"):
                self.stall()
                return
            if "switching_protocols" in rule:
                self.send_response(101)
                self.send_header("Upgrade", "orvel-test")
                self.send_header("Connection", "Upgrade")
                self.end_headers()
                self.wfile.write(rule["switching_protocols"].encode("utf-8"))
                self.wfile.flush()
                self.close_connection = True
                return
            if rule.get("echo_request"):
                body = (self.requestline + "\r\n" + str(self.headers)).encode("latin-1")
            elif "body_file" in rule:
                with open(rule["body_file"], "rb") as file:
                    body = file.read()
            elif "pattern" in rule:
                body = pattern(rule["pattern"])
            else:
                body = rule.get("body", "").encode("utf-8")
            headers = dict(rule.get("headers", {}))
            if rule.get("chunked"):
                self.send_chunked(rule.get("status", 200), headers, body)
                return
            if "location" in rule:
                headers["Location"] = rule["location"]
            if "earlier_content_length" in rule:
                headers["Content-Length"] = str(rule["earlier_content_length"])
            self.answer(rule.get("status", 200), headers, body,
                        declared=rule.get("content_length", len(body)),
                        declare="content_length" not in rule or
                        rule["content_length"] is not None,
                        short=rule.get("short_body", 0), extra=rule.get("extra_body", 0),
                        stall_after=rule.get("stall_body_after"))

        def answer(self, status, headers, body, declared=None, declare=True, short=0, extra=0,
                   stall_after=None):
            self.send_response(status)
            for name, value in headers.items():
                self.send_header(name, value)
            if declare:
                self.send_header("Content-Length", str(len(body) if declared is None else declared))
            else:
                # Without a length, the end of the body is the end of the connection.
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            if extra:
                body = body + b"x" * extra
            if short:
                body = body[:max(0, len(body) - short)]
                self.close_connection = True
            if stall_after is not None:
                self.wfile.write(body[:stall_after])
                self.wfile.flush()
                self.stall()
                return
            self.wfile.write(body)
            self.wfile.flush()

        def send_chunked(self, status, headers, body):
            self.send_response(status)
            for name, value in headers.items():
                self.send_header(name, value)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            if body:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(body), body))
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()

        def stall(self):
            # Waits until the client gives up (its close shows as readable end of file).
            self.close_connection = True
            self.connection.settimeout(STALL_SECONDS)
            try:
                while self.connection.recv(1024):
                    pass
            except (OSError, ssl.SSLError):
                pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--rules")
    arguments = parser.parse_args()

    root = os.path.abspath(arguments.root)
    log_path = os.path.join(os.path.dirname(root), "requests.log")

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(arguments.cert, arguments.key)
    server = http.server.ThreadingHTTPServer(
        (arguments.host, arguments.port),
        make_handler(root, arguments.rules, log_path, threading.Lock()))
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    # One write, so that a reader that stops at the line end never sees half of it.
    sys.stdout.write("ready\n")
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
