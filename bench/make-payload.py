#!/usr/bin/env python3
"""make-payload.py DIR [--small]: a deterministic reference payload of about
300 MB: large incompressible files, compressible binaries and text, and about
9,000 small files in nested folders. --small: the same kinds of file, about
1.5 MB in 36 files, for the benches' smoke runs."""
import os
import random
import sys

root = sys.argv[1]
small = sys.argv[2:] == ["--small"]
rng = random.Random(20261208)
# Sizes in KB and counts: (incompressible files, size), (binaries, size),
# (texts, size), small files in folders a x b x c.
if small:
    media, binaries, texts, tree = (1, 512), (2, 256), (2, 128), (2, 3, 5)
else:
    media, binaries, texts, tree = (4, 30 * 1024), (10, 10 * 1024), (4, 10 * 1024), (15, 20, 30)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# Incompressible.
for i in range(media[0]):
    write(os.path.join(root, "media", f"disk{i}.img"), rng.randbytes(media[1] * 1024))

# Compressible binaries: repeated 4 KB records with some noise.
for i in range(binaries[0]):
    record = rng.randbytes(4096)
    chunks = []
    for _ in range(binaries[1] // 4):
        r = bytearray(record)
        for _ in range(64):
            r[rng.randrange(4096)] = rng.randrange(256)
        chunks.append(bytes(r))
    write(os.path.join(root, "bin", f"module{i}.dll"), b"".join(chunks))

# Text: lines of words.
words = [w.encode() if isinstance(w, str) else bytes(w) for w in ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 10))) for _ in range(5000)]]
for i in range(texts[0]):
    out = bytearray()
    while len(out) < texts[1] * 1024:
        out += b" ".join(rng.choice(words) for _ in range(12)) + b"\n"
    write(os.path.join(root, "docs", f"manual{i}.txt"), bytes(out))

# Small files in 3 levels of folders, 200 B to 8 KB.
n = 0
for a in range(tree[0]):
    for b in range(tree[1]):
        for c in range(tree[2]):
            size = rng.randint(200, 8192)
            data = (b"".join(rng.choice(words) + b" " for _ in range(size // 6)))[:size]
            write(os.path.join(root, "res", f"pack{a:02}", f"group{b:02}", f"item{c:02}.dat"), data)
            n += 1
print(f"make-payload: {n} small files under {root}")
