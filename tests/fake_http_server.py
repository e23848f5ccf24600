#!/usr/bin/env python3
"""The one stand-in peer of every test that talks to a server: letters, updates, usage,
flags and feedback.

    fake_http_server.py ANSWERS.json [--log REQUESTS.jsonl] [--lifetime SECONDS]

It listens on 127.0.0.1 on a free port and prints that port alone on its first line of
standard output. ANSWERS.json is read afresh for every request, so a test can change what
the server says while it runs. It maps a request to an answer:

    {
      "/letters-for/corran": {"status": 200, "body": "..."},
      "POST /letters-in":    {"status": 201},
      "/updates/stable.txt": {"body_file": "/tmp/x/list.txt"},
      "/slow":               {"delay_ms": 3000, "body": "late"},
      "/never":              {"hold": true},
      "/cut":                {"body": "0123456789", "cut_after": 4},
      "/stall":              {"body": "0123456789", "stall_after": 4},
      "/big":                {"body_repeat": {"text": "x", "times": 40000000}},
      "/twice":              [{"status": 500}, {"status": 200, "body": "ok"}],
      "*":                   {"status": 404}
    }

A key is "METHOD /path" or "/path" (any method); the query string is ignored for matching.
Keys ending in "*" match any path with that beginning (the longest such key wins). A list
gives one answer per request in turn, its last answer repeated after that. An answer holds:
status (200 unless given), body (text) or body_base64 or body_file (a file's bytes) or
body_repeat (a text repeated so many times, for replies too big to write out),
content_type, headers (an object), delay_ms (before answering), hold (the request is never
answered: the connection stays open until the server ends), cut_after (the announced length
is the whole body's, but only this many bytes are sent before the connection is closed),
stall_after (likewise, but the connection then stays open, silent, until the server ends).
A body_repeat with "announce": false sends no length, so the client learns the size only as
the bytes come.
Unmatched requests get 404 with an empty body.

Each request is appended to the log as one JSON line: method, path (with its query),
content_type, body_base64 and the time, before it is answered. The server ends itself after
its lifetime (120 s unless given), so a test that dies cannot leave it behind.
"""

import base64
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STATE = {"answers": None, "log": None, "counts": {}, "lock": threading.Lock(), "stop": threading.Event()}


def load_answers():
    try:
        with open(STATE["answers"], "r", encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def pick_answer(method, path):
    answers = load_answers()
    bare = path.split("?", 1)[0]
    key = None
    for candidate in (method + " " + bare, bare):
        if candidate in answers:
            key = candidate
            break
    if key is None:
        best = -1
        for k in answers:
            name = k.split(" ", 1)[1] if " " in k and not k.startswith("/") else k
            wanted_method = k.split(" ", 1)[0] if name != k else None
            if wanted_method is not None and wanted_method != method:
                continue
            if name.endswith("*") and bare.startswith(name[:-1]) and len(name) > best:
                key, best = k, len(name)
    if key is None:
        return {"status": 404, "body": ""}
    answer = answers[key]
    if isinstance(answer, list):
        if not answer:
            return {"status": 404, "body": ""}
        with STATE["lock"]:
            n = STATE["counts"].get(key, 0)
            STATE["counts"][key] = n + 1
        answer = answer[min(n, len(answer) - 1)]
    return answer


def body_of(answer):
    if "body_file" in answer:
        with open(answer["body_file"], "rb") as f:
            return f.read()
    if "body_base64" in answer:
        return base64.b64decode(answer["body_base64"])
    return str(answer.get("body", "")).encode("utf-8")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = self.read_chunked()
        else:
            body = self.rfile.read(length) if length > 0 else b""
        entry = {
            "method": self.command,
            "path": self.path,
            "content_type": self.headers.get("Content-Type", ""),
            "body_base64": base64.b64encode(body).decode("ascii"),
            "time": time.time(),
        }
        if STATE["log"]:
            with STATE["lock"]:
                with open(STATE["log"], "a", encoding="utf-8") as f:
                    f.write(json.dumps(entry) + "\n")
        answer = pick_answer(self.command, self.path)
        if answer.get("hold"):
            STATE["stop"].wait()
            return
        delay = answer.get("delay_ms", 0)
        if delay:
            time.sleep(delay / 1000.0)
        if "body_repeat" in answer:
            self.send_repeated(answer)
            return
        try:
            data = body_of(answer)
        except OSError:
            answer, data = {"status": 500}, b""
        self.send_response(int(answer.get("status", 200)))
        self.send_header("Content-Type", answer.get("content_type", "application/octet-stream"))
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, str(value))
        self.send_header("Content-Length", str(len(data)))
        cut = answer.get("cut_after")
        stall = answer.get("stall_after")
        if cut is not None:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD" and stall is not None:
            self.wfile.write(data[: int(stall)])
            self.wfile.flush()
            STATE["stop"].wait()
            return
        if self.command != "HEAD":
            self.wfile.write(data if cut is None else data[: int(cut)])
        self.wfile.flush()
        if cut is not None:
            self.close_connection = True

    def send_repeated(self, answer):
        """Streams a text repeated many times, so a huge reply costs the server no memory; a
        client that hangs up part way simply ends it."""
        repeat = answer["body_repeat"]
        unit = str(repeat.get("text", "")).encode("utf-8")
        times = int(repeat.get("times", 1))
        self.send_response(int(answer.get("status", 200)))
        self.send_header("Content-Type", answer.get("content_type", "application/octet-stream"))
        if repeat.get("announce", True):
            self.send_header("Content-Length", str(len(unit) * times))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if self.command == "HEAD" or not unit:
            return
        per_chunk = max(1, (1 << 20) // len(unit))
        try:
            while times > 0:
                n = min(times, per_chunk)
                self.wfile.write(unit * n)
                times -= n
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def read_chunked(self):
        body = b""
        while True:
            size = int(self.rfile.readline().strip() or b"0", 16)
            if size == 0:
                self.rfile.readline()
                return body
            body += self.rfile.read(size)
            self.rfile.readline()

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


class QuietServer(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A client that hangs up early (curl -f on an error status, a reply cut off) is part of
        # what the tests play, not a fault of the server.
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def main(argv):
    args = argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    STATE["answers"] = args[0]
    lifetime = 120.0
    i = 1
    while i < len(args):
        if args[i] == "--log" and i + 1 < len(args):
            STATE["log"] = args[i + 1]
            i += 2
        elif args[i] == "--lifetime" and i + 1 < len(args):
            lifetime = float(args[i + 1])
            i += 2
        else:
            print("unknown argument: " + args[i], file=sys.stderr)
            return 2
    server = QuietServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)

    def end_later():
        time.sleep(lifetime)
        STATE["stop"].set()
        server.shutdown()

    threading.Thread(target=end_later, daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        STATE["stop"].set()
        server.server_close()
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
