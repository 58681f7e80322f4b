#!/usr/bin/env python3
"""A local stand-in for the parts of the Dropbox HTTP API v2 the app calls.

Files live in memory, keyed by their lower-cased path as Dropbox compares
them. Each file carries a revision that changes on every write and the
content hash Dropbox documents (SHA-256 of the SHA-256 digests of each 4 MiB
block). Tests steer it through /__control/... and read what it saw there.

Usage: dropbox_fake_server.py APP_KEY REFRESH_TOKEN; prints the port.
"""
import hashlib
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs

APP_KEY, REFRESH_TOKEN = sys.argv[1], sys.argv[2]
BLOCK = 4 * 1024 * 1024

lock = threading.Lock()
state = {
    "token": None,
    "token_count": 0,
    "files": {},       # lower path -> {"display", "bytes", "rev"}
    "folders": {""},   # lower paths; "" is the root
    "rev": 0,
    "page_size": 2,
    "cursors": {},
    "rate_limits": [],  # retry-after values for the next requests
    "expire_next": False,
    "log": [],
}


def content_hash(data):
    digests = b"".join(hashlib.sha256(data[i:i + BLOCK]).digest() for i in range(0, len(data), BLOCK))
    return hashlib.sha256(digests).hexdigest()


def parent(lower):
    return lower.rsplit("/", 1)[0] if "/" in lower else ""


def metadata(lower):
    f = state["files"][lower]
    name = f["display"].rsplit("/", 1)[-1]
    return {".tag": "file", "name": name, "path_lower": lower, "path_display": f["display"],
            "id": "id:" + lower, "rev": f["rev"], "size": len(f["bytes"]), "content_hash": content_hash(f["bytes"])}


def next_rev():
    state["rev"] += 1
    return "%09x" % (0x5f0000000 + state["rev"])


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=None, content_type="application/json"):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def error_409(self, summary, tag="path"):
        self.answer(409, {"error_summary": summary, "error": {".tag": tag}})

    def do_GET(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        if self.path == "/__control/state":
            with lock:
                files = {k: {"display": v["display"], "rev": v["rev"], "text": v["bytes"].decode("latin-1"),
                             "content_hash": content_hash(v["bytes"])} for k, v in state["files"].items()}
                self.answer(200, {"files": files, "folders": sorted(state["folders"]), "log": state["log"],
                                  "token_count": state["token_count"]})
            return
        self.answer(404, b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path = self.path
        with lock:
            if path.startswith("/__control/"):
                return self.control(path, body)
            entry = {"path": path, "auth": self.headers.get("Authorization"),
                     "content_type": self.headers.get("Content-Type"), "arg": self.headers.get("Dropbox-API-Arg")}
            if path == "/oauth2/token":
                entry["form"] = body.decode()
            state["log"].append(entry)
            if path == "/oauth2/token":
                return self.token(body)
            if state["rate_limits"]:
                retry = state["rate_limits"].pop(0)
                headers = {} if retry is None else {"Retry-After": str(retry)}
                return self.answer(429, {"error_summary": "too_many_requests/"}, headers)
            if state["expire_next"]:
                state["expire_next"] = False
                state["token"] = None
            if self.headers.get("Authorization") != "Bearer %s" % state["token"]:
                return self.answer(401, {"error_summary": "expired_access_token/", "error": {".tag": "expired_access_token"}})
            if path.startswith("/2/files/upload"):
                return self.upload(body)
            if path.startswith("/2/files/download"):
                return self.download()
            try:
                args = json.loads(body or b"{}")
            except ValueError:
                return self.answer(400, b"Error in call: bad JSON", content_type="text/plain")
            return self.rpc(path[len("/2"):], args)

    def control(self, path, body):
        args = json.loads(body or b"{}")
        if path == "/__control/expire":
            state["expire_next"] = True
        elif path == "/__control/rate_limit":
            state["rate_limits"] = list(args["retry_after"])
        elif path == "/__control/page_size":
            state["page_size"] = int(args["size"])
        elif path == "/__control/put":
            lower = args["path"].lower()
            state["files"][lower] = {"display": args["path"], "bytes": args["text"].encode(), "rev": next_rev()}
            folder = parent(lower)
            while folder:
                state["folders"].add(folder)
                folder = parent(folder)
        elif path == "/__control/clear_log":
            state["log"] = []
        self.answer(200, {})

    def token(self, body):
        form = {k: v[0] for k, v in parse_qs(body.decode()).items()}
        ok = (self.headers.get("Content-Type") == "application/x-www-form-urlencoded"
              and form.get("grant_type") == "refresh_token" and form.get("refresh_token") == REFRESH_TOKEN
              and form.get("client_id") == APP_KEY)
        if not ok:
            return self.answer(400, {"error": "invalid_grant", "error_description": "refresh token is malformed"})
        state["token_count"] += 1
        state["token"] = "access-%d" % state["token_count"]
        self.answer(200, {"access_token": state["token"], "token_type": "bearer", "expires_in": 14400})

    def rpc(self, endpoint, args):
        if self.headers.get("Content-Type") != "application/json":
            return self.answer(400, b"Error in call: bad Content-Type", content_type="text/plain")
        lower = args.get("path", "").lower()
        if endpoint == "/files/get_metadata":
            if lower in state["files"]:
                return self.answer(200, metadata(lower))
            if lower in state["folders"]:
                name = lower.rsplit("/", 1)[-1]
                return self.answer(200, {".tag": "folder", "name": name, "path_lower": lower, "id": "id:" + lower})
            return self.error_409("path/not_found/..", "path")
        if endpoint == "/files/list_folder":
            if lower not in state["folders"]:
                return self.error_409("path/not_found/...", "path")
            names = [metadata(k) for k in sorted(state["files"]) if parent(k) == lower]
            names += [{".tag": "folder", "name": f.rsplit("/", 1)[-1], "path_lower": f}
                      for f in sorted(state["folders"]) if f and parent(f) == lower]
            return self.page(names, 0)
        if endpoint == "/files/list_folder/continue":
            cursor = args.get("cursor")
            if cursor not in state["cursors"]:
                return self.error_409("reset/...", "reset")
            names, start = state["cursors"].pop(cursor)
            return self.page(names, start)
        if endpoint == "/files/create_folder_v2":
            if lower in state["folders"] or lower in state["files"]:
                return self.error_409("path/conflict/folder/...", "path")
            folder = lower
            while folder:
                state["folders"].add(folder)
                folder = parent(folder)
            return self.answer(200, {"metadata": {"name": lower.rsplit("/", 1)[-1], "path_lower": lower}})
        if endpoint == "/files/delete_v2":
            if lower in state["files"]:
                meta = metadata(lower)
                del state["files"][lower]
                return self.answer(200, {"metadata": meta})
            return self.error_409("path_lookup/not_found/...", "path_lookup")
        return self.answer(400, b"Unknown endpoint", content_type="text/plain")

    def page(self, names, start):
        size = state["page_size"]
        chunk = names[start:start + size]
        more = start + size < len(names)
        out = {"entries": chunk, "has_more": more}
        cursor = "cursor-%d-%d" % (id(names), start + size)
        if more:
            state["cursors"][cursor] = (names, start + size)
        out["cursor"] = cursor
        self.answer(200, out)

    def upload(self, body):
        if self.headers.get("Content-Type") != "application/octet-stream":
            return self.answer(400, b"Error in call: bad Content-Type", content_type="text/plain")
        arg = json.loads(self.headers.get("Dropbox-API-Arg"))
        lower = arg["path"].lower()
        if parent(lower) not in state["folders"]:
            # Dropbox makes the parents of an uploaded file itself.
            folder = parent(lower)
            while folder:
                state["folders"].add(folder)
                folder = parent(folder)
        mode = arg.get("mode", "add")
        existing = state["files"].get(lower)
        if isinstance(mode, dict) and mode.get(".tag") == "update":
            if existing is None or existing["rev"] != mode.get("update"):
                return self.error_409("path/conflict/file/..", "path")
        elif mode == "add" and existing is not None:
            return self.error_409("path/conflict/file/..", "path")
        state["files"][lower] = {"display": arg["path"], "bytes": body, "rev": next_rev()}
        self.answer(200, metadata(lower))

    def download(self):
        arg = json.loads(self.headers.get("Dropbox-API-Arg"))
        lower = arg["path"].lower()
        if lower not in state["files"]:
            return self.error_409("path/not_found/..", "path")
        result = json.dumps(metadata(lower))
        self.answer(200, state["files"][lower]["bytes"], {"Dropbox-API-Result": result}, "application/octet-stream")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
