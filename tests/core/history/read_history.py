#!/usr/bin/env python3
"""Opens one note's history folder with the note's data key, as an outside
reader of the format: prints the index, then every snapshot it lists, one
JSON text a line."""
import base64
import json
import os
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def opened(path, key):
    sealed = json.load(open(path, encoding="utf-8"))
    nonce = base64.b64decode(sealed["nonce"])
    assert len(nonce) == 12, len(nonce)
    ct = base64.b64decode(sealed["ct"]) + base64.b64decode(sealed["mac"])
    return json.loads(AESGCM(key).decrypt(nonce, ct, None).decode("utf-8"))


def main():
    folder, key = sys.argv[1], bytes.fromhex(sys.argv[2])
    index = opened(os.path.join(folder, "meta.json.enc"), key)
    print(json.dumps(index, ensure_ascii=False))
    for entry in index["snapshots"]:
        path = os.path.join(folder, entry["filename"])
        assert os.path.getsize(path) == entry["size"], entry
        print(json.dumps(opened(path, key), ensure_ascii=False))


if __name__ == "__main__":
    main()
