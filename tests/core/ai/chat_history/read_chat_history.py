#!/usr/bin/env python3
"""Opens a vault's chat folder with the master key, as an outside reader of
the format: prints the index, then every session file it names, one JSON
text a line."""
import base64
import json
import os
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def opened(path, key):
    sealed = json.load(open(path, encoding="utf-8"))
    nonce = base64.b64decode(sealed["nonce"])
    assert len(nonce) == 12, len(nonce)
    tag = base64.b64decode(sealed["mac"])
    ct = base64.b64decode(sealed["ct"])
    return json.loads(AESGCM(key).decrypt(nonce, ct + tag, None).decode("utf-8"))


def main():
    chat, key = sys.argv[1], bytes.fromhex(sys.argv[2])
    index = opened(os.path.join(chat, "sessions.json.enc"), key)
    print(json.dumps(index, ensure_ascii=False))
    for entry in index["sessions"]:
        session = opened(os.path.join(chat, entry["id"] + ".session.json.enc"), key)
        print(json.dumps(session, ensure_ascii=False))


if __name__ == "__main__":
    main()
