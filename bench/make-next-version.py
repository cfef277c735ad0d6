#!/usr/bin/env python3
"""make-next-version.py EARLIER NEXT [--plan]: the next version of a product
of programs, as a product team ships one a few weeks later: 5 % of its
programs rebuilt (a slice of each rewritten: code moved and changed, as a
rebuild moves it), a few programs new and a few gone; the rest the same
bytes. Made from EARLIER's bytes alone, the same each time. Prints what
changed; --plan prints it without making anything."""
import os
import shutil
import sys

PROGRAM = (".dll", ".exe", ".sys", ".drv", ".ocx", ".cpl", ".acm", ".ax")
EVERY_CHANGED = 20  # 5 %
NEW, GONE = 3, 3
DAY = 86400


def programs(folder):
    return sorted(n for n in os.listdir(folder)
                  if n.lower().endswith(PROGRAM) and os.path.isfile(os.path.join(folder, n)))


def plan(folder):
    names = programs(folder)
    changed = names[::EVERY_CHANGED]
    rest = [n for n in names if n not in set(changed)]
    gone = rest[7::max(1, len(rest) // GONE)][:GONE]
    # New programs: rebuilt copies of others under names of their own.
    sources = [n for n in rest if n not in set(gone)][11::max(1, len(rest) // NEW)][:NEW]
    new = [("next_" + n, n) for n in sources]
    return changed, gone, new


def rebuilt(data, seed):
    """A rebuild of the same program: a slice in the middle is replaced by
    other code of the same file, shifted by a few bytes, so that what
    follows moves too; the file stays as compressible as it was."""
    if len(data) < 4096:
        return data + bytes([seed % 251])
    start = len(data) // 3
    length = max(1024, len(data) // 16)
    donor = (start + length + 7 * seed) % (len(data) - length)
    return data[:start] + data[donor:donor + length] + bytes(seed % 13 + 1) + data[start + length:]


def copy_with_time(source, dest, data=None, later=0):
    st = os.stat(source)
    if data is None:
        shutil.copyfile(source, dest)
    else:
        with open(dest, "wb") as out:
            out.write(data)
    os.utime(dest, ns=(st.st_atime_ns, st.st_mtime_ns + later * DAY * 10**9))


def main():
    args = [a for a in sys.argv[1:] if a != "--plan"]
    if len(args) != 2:
        sys.exit(__doc__)
    earlier, nxt = args
    changed, gone, new = plan(earlier)
    if "--plan" in sys.argv:
        print("changed", *changed)
        print("gone", *gone)
        print("new", *(n for n, _ in new))
        return
    tmp = nxt + ".tmp"
    shutil.rmtree(tmp, ignore_errors=True)
    # The earlier version's folders and unchanged files as they are.
    for root, dirs, files in os.walk(earlier):
        rel = os.path.relpath(root, earlier)
        os.makedirs(os.path.join(tmp, rel), exist_ok=True)
        for name in files:
            path = os.path.join(rel, name)
            if path.startswith("./"):
                path = path[2:]
            if path in gone or path in changed:
                continue
            copy_with_time(os.path.join(root, name), os.path.join(tmp, path))
    for seed, name in enumerate(changed):
        with open(os.path.join(earlier, name), "rb") as f:
            data = f.read()
        copy_with_time(os.path.join(earlier, name), os.path.join(tmp, name), rebuilt(data, seed + 1), later=1)
    for seed, (name, source) in enumerate(new):
        with open(os.path.join(earlier, source), "rb") as f:
            data = f.read()
        copy_with_time(os.path.join(earlier, source), os.path.join(tmp, name), rebuilt(data, seed + 101), later=1)
    shutil.rmtree(nxt, ignore_errors=True)
    os.rename(tmp, nxt)
    print(f"next version in {nxt}: {len(changed)} programs rebuilt, {len(new)} new, {len(gone)} gone")


if __name__ == "__main__":
    main()
