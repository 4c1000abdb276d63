#!/usr/bin/env python3
"""An HTTPS server on 127.0.0.1 for the transfer contract, outside the test program so that the
Windows tree's tests under Wine reach one too. Its certificate names "localhost" and is made
for the run; no system store trusts it.

  tls-server.py start FOLDER   makes FOLDER (cert.pem, cert.der, key.pem), starts the server
                               in the background and writes its port to FOLDER/port
  tls-server.py stop FOLDER    ends the server started for FOLDER and removes FOLDER

The server answers GET /file with BODY, and GET /redirect?to=URL with a 302 to URL. It ends by
itself after LIFETIME seconds should nobody stop it.
"""
import http.server
import os
import pathlib
import shutil
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

BODY = b"Pass over TLS"
LIFETIME = 900


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        if parts.path == "/file":
            self.answer(200, BODY)
        elif parts.path == "/redirect":
            target = urllib.parse.parse_qs(parts.query).get("to", [""])[0]
            self.answer(302, b"moved", {"Location": target})
        else:
            self.answer(404, b"Not Found")

    def answer(self, status, body, headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(folder / "cert.pem", folder / "key.pem")
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Timer(LIFETIME, server.shutdown).start()
    (folder / "pid").write_text(str(os.getpid()))
    (folder / "port.partial").write_text(str(server.server_address[1]))
    os.replace(folder / "port.partial", folder / "port")
    server.serve_forever()


def start(folder):
    stop(folder)
    folder.mkdir(parents=True)
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-days", "1", "-subj", "/CN=localhost",
         "-addext", "subjectAltName=DNS:localhost",
         "-keyout", str(folder / "key.pem"), "-out", str(folder / "cert.pem")],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["openssl", "x509", "-in", str(folder / "cert.pem"), "-outform", "der",
                    "-out", str(folder / "cert.der")], check=True)
    subprocess.Popen([sys.executable, __file__, "serve", str(folder)], start_new_session=True,
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while not (folder / "port").exists():
        if time.monotonic() > deadline:
            sys.exit("tls-server: the server did not start")
        time.sleep(0.05)


def stop(folder):
    # Only the server this script started for this folder, never a process that took its id.
    try:
        pid = int((folder / "pid").read_text())
        command_line = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
        if command_line[-3:-1] == [b"serve", str(folder).encode()]:
            os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError):
        pass
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    command, where = sys.argv[1], pathlib.Path(sys.argv[2])
    {"start": start, "stop": stop, "serve": serve}[command](where)
