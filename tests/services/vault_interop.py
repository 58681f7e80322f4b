#!/usr/bin/python3
"""Independent reader and writer of the vault format, to check that vaults
written by the app open here and vaults written here open in the app.

Written from the file formats alone (mk.json, sealed text, wrapped keys, the
index, the recovery key text); it shares no code with the application.

    vault_interop.py --helper PATH_TO_vault_interop_helper
    vault_interop.py --sync-helper PATH_TO_sync_interop_helper   (the sync engine's remote documents)
    vault_interop.py --read VAULT_FOLDER PASSWORD [--text]   (prints the index's titles)
"""
import argparse
import base64
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
ITERATIONS = 2000
PASSWORD = "Korrekt Pferd 电池 Heftklammer"


def b64(data):
    return base64.b64encode(data).decode("ascii")


def derive(password_text, salt_b64, iterations):
    return hashlib.pbkdf2_hmac("sha256", password_text.encode("utf-8"), base64.b64decode(salt_b64, validate=True),
                               iterations, 32)


def seal(key, plaintext, spaced=False):
    nonce = os.urandom(12)
    out = AESGCM(key).encrypt(nonce, plaintext, None)
    obj = {"nonce": b64(nonce), "mac": b64(out[-16:]), "ct": b64(out[:-16])}
    if spaced:  # another member order and spacing: readers must not depend on the exact text
        return json.dumps({"ct": obj["ct"], "mac": obj["mac"], "nonce": obj["nonce"]}, indent=2)
    return json.dumps(obj, separators=(",", ":"))


def open_sealed(key, text):
    obj = json.loads(text)
    assert list(obj.keys()) == ["nonce", "mac", "ct"], obj.keys()
    assert "\n" not in text and " " not in text, "sealed text must be compact"
    nonce, mac, ct = (base64.b64decode(obj[k], validate=True) for k in ("nonce", "mac", "ct"))
    assert len(nonce) == 12 and len(mac) == 16
    return AESGCM(key).decrypt(nonce, ct + mac, None)


def wrap(kek, key):
    nonce = os.urandom(12)
    out = AESGCM(kek).encrypt(nonce, key, None)
    return {"ct": b64(out[:-16]), "nonce": b64(nonce), "mac": b64(out[-16:])}


def unwrap(kek, wrapped):
    assert list(wrapped.keys())[:3] == ["ct", "nonce", "mac"], wrapped.keys()
    ct, nonce, mac = (base64.b64decode(wrapped[k], validate=True) for k in ("ct", "nonce", "mac"))
    return AESGCM(kek).decrypt(nonce, ct + mac, None)


def base58_encode(data):
    n = int.from_bytes(data, "big")
    out = ""
    while n:
        n, r = divmod(n, 58)
        out = ALPHABET[r] + out
    return "1" * (len(data) - len(data.lstrip(b"\0"))) + out


def base58_decode(text):
    n = 0
    for ch in text:
        n = n * 58 + ALPHABET.index(ch)
    ones = len(text) - len(text.lstrip("1"))
    body = n.to_bytes((n.bit_length() + 7) // 8, "big") if n else b""
    return b"\0" * ones + body


def checksum(data):
    return hashlib.sha256(hashlib.sha256(data).digest()).digest()[:4]


def recovery_text(key):
    raw = base58_encode(key + checksum(key))
    return "-".join(raw[i:i + 5] for i in range(0, len(raw), 5))


def recovery_bytes(text):
    raw = base58_decode(text.replace("-", "").replace(" ", ""))
    body, check = raw[:-4], raw[-4:]
    assert checksum(body) == check, "recovery key checksum"
    return body


def read(path, mode="r"):
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
        return f.read()


def run_helper(helper, args, stdin_lines):
    proc = subprocess.run([helper] + args, input="\n".join(stdin_lines) + "\n", capture_output=True, text=True,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), timeout=120)
    if proc.returncode != 0:
        raise AssertionError("helper %s failed (%d): %s" % (args[0], proc.returncode, proc.stderr))
    return json.loads(proc.stdout.strip().splitlines()[-1])


def check_app_vault(helper, folder):
    """The app writes a vault; this reader opens every part of it."""
    made = run_helper(helper, ["create", folder, str(ITERATIONS), "3"], [PASSWORD, "my hint"])

    mk_text = read(os.path.join(folder, "mk.json"))
    mk = json.loads(mk_text)
    assert list(mk.keys()) == ["salt", "iter", "kdf", "hint", "wrapsVersion", "recovery"], mk.keys()
    assert mk["kdf"] == "pbkdf2-hmac-sha256" and mk["iter"] == ITERATIONS and mk["hint"] == "my hint"
    assert len(base64.b64decode(mk["salt"], validate=True)) == 16
    assert mk["wrapsVersion"] == 2
    master = derive(PASSWORD, mk["salt"], mk["iter"])

    # The key guard holds the trusted copy of the mk.json now in place.
    assert read(os.path.join(folder, ".keyguard", "mk.sealed")) == mk_text
    assert read(os.path.join(folder, ".keyguard", "mk.fingerprint")) == hashlib.sha256(mk_text.encode()).hexdigest()

    index = json.loads(open_sealed(master, read(os.path.join(folder, "index.json.enc"))))
    assert index["version"] == 1 and len(index["items"]) == 3
    for item in index["items"]:
        assert list(item.keys()) == ["id", "kind", "title", "aliases", "tags", "pinned", "hidden", "has_np",
                                     "created", "updated", "wraps", "trashed", "due_date"], item.keys()
        note_key = unwrap(master, item["wraps"]["mk"])
        assert b64(note_key) == made["note_keys"][item["id"]]
        note = json.loads(open_sealed(note_key, read(os.path.join(folder, "notes", item["id"] + ".json.enc"))))
        assert note["note_id"] == item["id"]
    assert sorted(i["title"] for i in index["items"]) == ["笔记 0", "笔记 1", "笔记 2"]

    assert len(unwrap(master, json.loads(read(os.path.join(folder, ".keyguard", "vault.dek.sealed"))))) == 32
    assert open_sealed(master, made["probe"]).decode("utf-8") == "探针 probe"

    rec = mk["recovery"]
    # A key not yet confirmed as kept by its user carries the mark after the four members.
    assert list(rec.keys()) in (["salt", "iter", "kdf", "wrapped_mk"],
                                ["salt", "iter", "kdf", "wrapped_mk", "unconfirmed"]), rec.keys()
    assert rec.get("unconfirmed", True) is True
    rk = recovery_bytes(made["recovery_key"])
    assert len(rk) == 32
    kek = derive(b64(rk), rec["salt"], rec["iter"])
    blob = base64.b64decode(rec["wrapped_mk"], validate=True)
    assert len(blob) == 60
    assert AESGCM(kek).decrypt(blob[:12], blob[12:], None) == master


def check_foreign_vault(helper, folder):
    """This writer makes a vault; the app opens it."""
    os.makedirs(os.path.join(folder, "notes"))
    salt = b64(os.urandom(16))
    rk = os.urandom(32)
    rk_salt = b64(os.urandom(16))
    master = derive(PASSWORD, salt, ITERATIONS)
    kek = derive(b64(rk), rk_salt, ITERATIONS)
    nonce = os.urandom(12)
    mk = {"salt": salt, "iter": ITERATIONS, "kdf": "pbkdf2-hmac-sha256", "hint": "外部 hint", "wrapsVersion": 2,
          "recovery": {"salt": rk_salt, "iter": ITERATIONS, "kdf": "pbkdf2-hmac-sha256",
                       "wrapped_mk": b64(nonce + AESGCM(kek).encrypt(nonce, master, None))}}
    with open(os.path.join(folder, "mk.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(mk, separators=(",", ":"), ensure_ascii=False))

    items, texts = [], {}
    for i, title in enumerate(["First", "第二"]):
        note_id = "0000000%d-aaaa-4bbb-8ccc-dddddddddddd" % i
        note_key = os.urandom(32)
        text = json.dumps({"format": "qvnote.primary", "schema_version": 2, "note_id": note_id})
        texts[note_id] = (b64(note_key), text)
        with open(os.path.join(folder, "notes", note_id + ".json.enc"), "w") as f:
            f.write(seal(note_key, text.encode(), spaced=(i == 1)))
        items.append({"id": note_id, "kind": "journal", "title": title, "tags": ["t"], "pinned": False,
                      "hidden": False, "has_np": False, "created": 1600000000000.0 + i, "updated": 1600000000001,
                      "wraps": {"mk": wrap(master, note_key), "future": {"x": 1}}, "trashed": False})
    index = json.dumps({"version": 1, "items": items}, separators=(",", ":")).encode()
    # The older form: the sealed text base64-encoded once more.
    with open(os.path.join(folder, "index.json.enc"), "w") as f:
        f.write(b64(seal(master, index).encode()))

    probe = seal(master, "来自外部".encode())
    opened = run_helper(helper, ["open", folder], [PASSWORD, recovery_text(rk), probe])
    assert opened["hint"] == "外部 hint", opened["hint"]
    assert opened["probe"] == "来自外部"
    assert opened["recovery_opens"] is True
    assert opened["has_vault_dek"] is True
    records = {r["id"]: r for r in opened["records"]}
    assert set(records) == set(texts)
    for note_id, (key_b64, text) in texts.items():
        assert records[note_id]["note_key"] == key_b64
        assert records[note_id]["note_text"] == text
        assert records[note_id]["kind"] == "journal"
        assert records[note_id]["wraps"]["future"] == {"x": 1}, "unknown wraps are kept"
    assert records[sorted(texts)[0]]["created"] == 1600000000000

    # What the app wrote on open still reads here.
    vault_dek = unwrap(master, json.loads(read(os.path.join(folder, ".keyguard", "vault.dek.sealed"))))
    assert len(vault_dek) == 32


def check_sync_documents(helper, tmp):
    """The sync engine seals the remote index and vault_meta.enc; this reader
    opens both with the master key derived from the password, and the engine
    reads an index sealed here."""
    folder = os.path.join(tmp, "sync-vault")
    out = os.path.join(tmp, "sync-remote")
    os.makedirs(out)
    made = run_helper(helper, ["write", folder, out], [PASSWORD])
    mk = json.loads(read(os.path.join(folder, "mk.json")))
    master = derive(PASSWORD, mk["salt"], mk["iter"])

    index = json.loads(open_sealed(master, read(os.path.join(out, "index.json"))))
    assert list(index.keys()) == ["version", "capabilities", "files", "updatedAt"], index.keys()
    assert index["version"] == 3 and index["capabilities"] == ["hash"]
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?Z", index["updatedAt"]), index["updatedAt"]
    notes = {p: e for p, e in index["files"].items() if p.startswith("notes/")}
    assert sorted(notes) == sorted("notes/%s.json.enc" % i for i in made["titles"]), list(index["files"])
    for path, entry in index["files"].items():
        assert list(entry.keys()) == ["ts", "size", "hash"], entry
        data = read(os.path.join(folder, path), "rb")
        assert entry["size"] == len(data) and entry["hash"] == hashlib.sha256(data).hexdigest(), path
        assert not path.startswith((".sync/", ".keyguard/")) and path not in ("mk.json", "index.json.enc"), path

    meta = json.loads(open_sealed(master, read(os.path.join(out, "vault_meta.enc"))))
    assert list(meta.keys()) == ["version", "items"] and meta["version"] == 1, meta.keys()
    assert {i["id"]: i["title"] for i in meta["items"]} == made["titles"]
    for item in meta["items"]:
        assert list(item.keys())[:3] == ["id", "kind", "title"], item.keys()
        note_key = unwrap(master, item["wraps"]["mk"])
        note = json.loads(open_sealed(note_key, read(os.path.join(folder, "notes", item["id"] + ".json.enc"))))
        assert note["note_id"] == item["id"]

    # The other way: an index sealed here, with another member order and spacing.
    files = {"notes/x.json.enc": {"size": 3, "ts": 1700000000000.9, "hash": "ab" * 32},
             "notes/gone.json.enc": {"ts": 5, "size": 0, "deleted": True},
             "../outside": {"ts": 1, "size": 1, "hash": "cd" * 32},
             "mk.json": {"ts": 1, "size": 1}}
    sealed_path = os.path.join(out, "from_python.json")
    with open(sealed_path, "w", encoding="utf-8") as f:
        f.write(seal(master, json.dumps({"files": files, "version": 3}).encode(), spaced=True))
    got = run_helper(helper, ["read", folder, sealed_path], [PASSWORD])
    assert got["rebuilt"] is False, got
    assert got["files"] == {"notes/x.json.enc": {"ts": 1700000000000, "size": 3, "hash": "ab" * 32},
                            "notes/gone.json.enc": {"ts": 5, "size": 0, "deleted": True}}, got


def list_titles(folder, password, with_text=False):
    """Opens a vault from its files alone and prints one title a line
    (with_text: then a tab and the texts of the note's blocks, in order)."""
    mk = json.loads(read(os.path.join(folder, "mk.json")))
    master = derive(password, mk["salt"], mk["iter"])
    index = json.loads(open_sealed(master, read(os.path.join(folder, "index.json.enc"))))
    for item in index["items"]:
        note_key = unwrap(master, item["wraps"]["mk"])
        assert len(note_key) == 32
        if not with_text:
            print(item["title"])
            continue
        note = json.loads(open_sealed(note_key, read(os.path.join(folder, "notes", item["id"] + ".json.enc"))))
        doc = note["doc"]
        texts = [doc["blocks"][b].get("content", {}).get("text", "") for b in doc["root"]]
        print(item["title"] + "\t" + " ".join(t for t in texts if t))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper")
    parser.add_argument("--sync-helper")
    parser.add_argument("--read", nargs=2, metavar=("FOLDER", "PASSWORD"))
    parser.add_argument("--text", action="store_true", help="with --read: each note's text too")
    args = parser.parse_args()
    if args.read:
        list_titles(*args.read, with_text=args.text)
        return 0
    if args.sync_helper:
        with tempfile.TemporaryDirectory() as tmp:
            check_sync_documents(args.sync_helper, tmp)
        print("sync interop: the remote documents open both ways")
        return 0
    if not args.helper:
        parser.error("--helper, --sync-helper or --read is needed")
    with tempfile.TemporaryDirectory() as tmp:
        check_app_vault(args.helper, os.path.join(tmp, "app-vault"))
        check_foreign_vault(args.helper, os.path.join(tmp, "foreign-vault"))
    print("vault interop: both directions open")
    return 0


if __name__ == "__main__":
    sys.exit(main())
