#!/usr/bin/env python3
"""Opens a vault's sealed vector files with the vault data key and prints
what they hold, read with struct alone: one line per entry ("id<TAB>floats"),
then the models object. Used by the embedding store's tests as an outside
reader of the format."""
import base64
import json
import struct
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def opened(path, key):
    sealed = json.load(open(path, encoding="utf-8"))
    nonce = base64.b64decode(sealed["nonce"])
    tag = base64.b64decode(sealed["mac"])
    ct = base64.b64decode(sealed["ct"])
    return AESGCM(key).decrypt(nonce, ct + tag, None)


def main():
    emb, key_hex = sys.argv[1], sys.argv[2]
    key = bytes.fromhex(key_hex)
    data = opened(emb + "/vectors.bin.enc.json", key)
    magic, version, dims, count = struct.unpack_from("<4sHHI", data, 0)
    assert magic == b"TEVB", magic
    assert version == 1, version
    entry = 36 + 4 * dims
    assert len(data) == 12 + count * entry, (len(data), count, dims)
    for i in range(count):
        at = 12 + i * entry
        raw_id = data[at:at + 36].split(b"\0", 1)[0]
        floats = struct.unpack_from("<%df" % dims, data, at + 36)
        print(raw_id.decode("utf-8") + "\t" + ",".join("%g" % x for x in floats))
    meta = json.loads(opened(emb + "/vectors.meta.json.enc.json", key))
    print(json.dumps(meta["models"], sort_keys=True, separators=(",", ":")))


if __name__ == "__main__":
    main()
