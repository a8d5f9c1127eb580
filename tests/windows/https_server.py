#!/usr/bin/env python3
"""The update server of the Windows tests: TLS on a loopback address, the files of one folder,
and a few routes that show how the client behaves. Only for the sandbox of tests/windows/run.sh.

Usage: https_server.py ADDRESS PORT CERTIFICATE KEY FOLDER READY_FILE
"""
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out as two writes; with Nagle's algorithm the body would wait for the
    # client's delayed acknowledgement of the headers.
    disable_nagle_algorithm = True
    folder = "."

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path == "/test/echo-headers":
            # The request's own headers, one per line, so a test can see what was sent.
            body = "".join(f"{k}: {v}\n" for k, v in self.headers.items()).encode()
            return self.send_body(200, body, [("Set-Cookie", "session=1; Path=/")])
        if path == "/test/redirect":
            return self.send_body(302, b"", [("Location", "/test/echo-headers")])
        if path == "/test/short-body":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"abcd")
            self.wfile.flush()
            self.close_connection = True
            return
        if path == "/test/slow-headers":
            time.sleep(6)
            return self.send_body(200, b"late")
        if path == "/test/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"5\r\nhello\r\n0\r\n\r\n")
            return
        if path == "/test/gzip":
            return self.send_body(200, b"\x1f\x8b not really gzip",
                                  [("Content-Encoding", "gzip")])
        file = os.path.join(self.folder, path.lstrip("/"))
        if ".." not in path and os.path.isfile(file):
            with open(file, "rb") as f:
                return self.send_body(200, f.read())
        return self.send_body(404, b"not found")


def main():
    address, port, certificate, key, folder, ready = sys.argv[1:7]
    Handler.folder = folder
    server = http.server.ThreadingHTTPServer((address, int(port)), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(ready, "w") as f:
        f.write("ready\n")
    server.serve_forever()


if __name__ == "__main__":
    main()
