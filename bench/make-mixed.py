#!/usr/bin/env python3
"""make-mixed.py DIR [--small] [--plan]: the benches' mixed product, about
380 MB, made of what the machine's packages hold and a seeded generator:
programs (Wine's Windows libraries and programs, 64- and 32-bit), fonts,
icons (the icon theme's pictures in ICO files, small sizes as bitmaps as
Windows' own icons hold them), a runtime's text files (Python's and Perl's
libraries), documents that are compressed already, and disk images of random
bytes. The same packages give the same bytes. --small: the same kinds, a few
MB, for the smoke runs. --plan: print what would be made from what (sources
with size and time), write nothing; the bench keys the payload on it."""
import os
import random
import shutil
import struct
import sys
import zipfile
import zlib

SEED = 20261214
# Made-up files carry this time (2026-01-01): the packer stamps the image
# with the newest payload time, and the archive holds every item's time.
EPOCH = 1767225600
MB = 1 << 20
WINE = [("bin", "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"), ("bin32", "/usr/lib/i386-linux-gnu/wine/i386-windows")]


def newest(parent, prefix, marker):
    """The highest version under parent named prefix* holding marker."""
    found = []
    for name in os.listdir(parent) if os.path.isdir(parent) else []:
        rest = name[len(prefix):]
        if name.startswith(prefix) and rest and all(p.isdigit() for p in rest.split(".")):
            path = os.path.realpath(os.path.join(parent, name))
            if os.path.exists(os.path.join(path, marker)):
                found.append((tuple(int(p) for p in rest.split(".")), path))
    return max(found)[1] if found else None


PYTHON = newest("/usr/lib", "python3.", "os.py")
PERL = newest("/usr/share/perl", "5.", "strict.pm")

DEVICES = {"CON", "PRN", "AUX", "NUL"} | {f"{p}{n}" for p in ("COM", "LPT") for n in range(10)}
SAFE = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-")


def windows_name(component):
    """Whether Windows holds the name as it is (the packer refuses the rest)."""
    return (component and set(component) <= SAFE and component[-1] != "." and
            component.split(".")[0].upper() not in DEVICES)


def files(root, keep=lambda rel: True):
    """Regular files under root (no links), by relative path in name order."""
    out = []
    if not root or not os.path.isdir(root):
        return out
    for top, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__" and not os.path.islink(os.path.join(top, d)))
        for name in sorted(names):
            path = os.path.join(top, name)
            rel = os.path.relpath(path, root)
            if os.path.isfile(path) and not os.path.islink(path) and keep(rel):
                out.append(rel)
    return out


class Plan:
    def __init__(self):
        self.items = []  # (kind, dest, how, sources or size)
        self.seen = {}  # every path and folder on the way, upper case -> spelling

    def add(self, kind, dest, how, what):
        # Deep names would pass Windows' 260 under the install folder; two
        # names that differ in case only are one file there, and so are two
        # folders (Perl's lib/Pod and lib/pod).
        parts = dest.split("/")
        ways = ["/".join(parts[: i + 1]) for i in range(len(parts))]
        if len(dest) > 150 or not all(windows_name(c) for c in parts) or dest.upper() in self.seen:
            return
        if any(self.seen.get(way.upper(), way) != way for way in ways[:-1]):
            return
        for way in ways:
            self.seen[way.upper()] = way
        self.items.append((kind, dest, how, what))


def pick(rng, names, count, budget, size):
    """Up to count names of the seeded order whose sizes fit in budget."""
    order = list(names)
    rng.shuffle(order)
    chosen, total = [], 0
    for name in order:
        if len(chosen) == count:
            break
        if total + size(name) <= budget:
            chosen.append(name)
            total += size(name)
    return sorted(chosen)


def make_plan(small):
    plan = Plan()

    def sizes(root):
        return lambda rel: os.path.getsize(os.path.join(root, rel))

    # Each kind draws from its own seeded order, so that another package's
    # files change that kind alone.
    # Programs: a few dozen large and some smaller ones of each word size.
    for dest, root in WINE:
        rng, size = random.Random(f"{SEED}-{dest}"), sizes(root)
        names = files(root, lambda rel: "/" not in rel and rel.lower().endswith((".exe", ".dll")))
        if small:
            chosen = pick(rng, [n for n in names if size(n) <= 512 * 1024], 3, 2 * MB, size)
        else:
            chosen = (pick(rng, [n for n in names if size(n) >= MB], 28, 105 * MB, size) +
                      pick(rng, [n for n in names if 64 * 1024 <= size(n) < MB], 12, 12 * MB, size))
        for name in chosen:
            plan.add("programs", f"{dest}/{name}", "copy", [os.path.join(root, name)])

    # Fonts.
    root = "/usr/share/fonts"
    size = sizes(root)
    fonts = files(root, lambda rel: rel.lower().endswith((".ttf", ".ttc", ".otf")))
    if small:
        chosen = sorted(fonts, key=lambda n: (size(n), n))[:1]
    else:
        chosen = pick(random.Random(f"{SEED}-fonts"), fonts, 40, 24 * MB, size)
    for name in chosen:
        plan.add("fonts", f"fonts/{os.path.basename(name)}", "copy", [os.path.join(root, name)])

    # Icons: one ICO per picture name and context, every drawn size up to 256.
    root = "/usr/share/icons/Adwaita"
    groups = {}
    for rel in files(root, lambda rel: rel.endswith(".png")):
        parts = rel.split("/")
        if len(parts) != 3 or "x" not in parts[0]:
            continue
        w, _, h = parts[0].partition("x")
        if not (w.isdigit() and w == h and 16 <= int(w) <= 256):
            continue
        stem = parts[2][: -len(".png")].replace(".symbolic", "")
        groups.setdefault((parts[1], stem), []).append((int(w), os.path.join(root, rel)))
    keys = sorted(groups)
    if small:
        keys = sorted(random.Random(f"{SEED}-icons").sample(keys, min(12, len(keys))))
    for context, stem in keys:
        plan.add("icons", f"icons/{context}/{stem}.ico", "ico", [p for _, p in sorted(groups[(context, stem)])])

    # A runtime's many small text files.
    for dest, root, keep in (
        ("runtime/python/lib", PYTHON, lambda rel: rel.endswith(".py") and not rel.startswith(("site-packages/", "dist-packages/"))),
        ("runtime/perl/lib", PERL, lambda rel: True),
    ):
        names = files(root, keep)
        if small:
            names = sorted(random.Random(f"{SEED}-{dest}").sample(names, min(40, len(names))))
        for name in names:
            plan.add("runtime", f"{dest}/{name}", "copy", [os.path.join(root, name)])

    # Documents that are compressed already, and the licences in one ZIP.
    root = "/usr/share/doc"
    size, rng = sizes(root), random.Random(f"{SEED}-docs")
    docs = files(root, lambda rel: rel.lower().endswith((".gz", ".png", ".jpg", ".jpeg", ".gif", ".pdf", ".zip")))
    if small:
        chosen = pick(rng, [n for n in docs if size(n) <= 64 * 1024], 12, MB, size)
    else:
        chosen = pick(rng, docs, len(docs), 40 * MB, size)
    for name in chosen:
        plan.add("documents", f"docs/{name}", "copy", [os.path.join(root, name)])
    licences = [os.path.join(root, n) for n in files(root, lambda rel: rel.count("/") == 1 and rel.endswith("/copyright"))]
    plan.add("documents", "docs/licenses.zip", "zip", licences[:10] if small else licences)

    # Disk images: random bytes, which no packer makes smaller.
    for name in ("images/base.vmdk", "images/recovery.img"):
        plan.add("images", name, "random", 256 * 1024 if small else 48 * MB)
    return plan


def png_pixels(data):
    """RGBA rows of an 8-bit RGBA, non-interlaced PNG, else None."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", data[16:29])
    if (depth, colour, interlace) != (8, 6, 0):
        return None
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, rows


def ico(sources):
    """An ICO of the pictures: up to 48 pixels as 32-bit bitmaps (BGRA,
    bottom-up, an empty mask), larger ones as the PNG itself."""
    images = []
    for path in sources:
        with open(path, "rb") as f:
            data = f.read()
        w, h = struct.unpack(">II", data[16:24])
        decoded = png_pixels(data) if w <= 48 else None
        if decoded:
            _, _, rows = decoded
            pixels = b"".join(bytes(row[i + k] for i in range(0, len(row), 4) for k in (2, 1, 0, 3)) for row in reversed(rows))
            mask = bytes(((w + 31) // 32) * 4 * h)
            data = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0) + pixels + mask
        images.append((w, h, data))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def write(root, plan):
    random_rng = random.Random(f"{SEED}-images")
    for kind, dest, how, what in plan.items:
        path = os.path.join(root, dest)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if how == "copy":
            shutil.copyfile(what[0], path)
            mtime = os.stat(what[0]).st_mtime_ns
            os.utime(path, ns=(mtime, mtime))
            continue
        with open(path, "wb") as f:
            if how == "ico":
                f.write(ico(what))
            elif how == "zip":
                with zipfile.ZipFile(f, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
                    for source in what:
                        info = zipfile.ZipInfo(os.path.relpath(source, "/usr/share/doc"), (2026, 1, 1, 0, 0, 0))
                        info.compress_type, info.external_attr = zipfile.ZIP_DEFLATED, 0o644 << 16
                        with open(source, "rb") as s:
                            z.writestr(info, s.read(), compresslevel=9)
            else:
                for left in range(what, 0, -MB):
                    f.write(random_rng.randbytes(min(MB, left)))
        os.utime(path, (EPOCH, EPOCH))
    # Folders too: the archive keeps their times.
    for top, dirs, _ in os.walk(root, topdown=False):
        os.utime(top, (EPOCH, EPOCH))


def main():
    root, small, plan_only = sys.argv[1], "--small" in sys.argv[2:], "--plan" in sys.argv[2:]
    plan = make_plan(small)
    if plan_only:
        print(f"python {sys.version_info[:3]} zlib {zlib.ZLIB_RUNTIME_VERSION}")
        for kind, dest, how, what in plan.items:
            sources = [f"{s} {os.stat(s).st_size} {os.stat(s).st_mtime_ns}" for s in what] if isinstance(what, list) else [str(what)]
            print(kind, dest, how, *sources)
        return
    write(root, plan)
    counts = {}
    for kind, dest, _, _ in plan.items:
        n, b = counts.get(kind, (0, 0))
        counts[kind] = (n + 1, b + os.path.getsize(os.path.join(root, dest)))
    print("make-mixed: " + ", ".join(f"{kind} {n} file{'s' if n != 1 else ''} {b / MB:.1f} MB" for kind, (n, b) in counts.items()))


main()
