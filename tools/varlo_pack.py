#!/usr/bin/env python3
"""Packs a project folder into one KLPC pack, the file the engine reads as
"res://" when it finds a "data.pck" (or is given "-main_pack").

    python3 tools/varlo_pack.py <project folder> <pack file>

Every file under the folder is packed as "res://<path below the folder>",
in sorted order, except names that start with "." and the pack file itself.
The layout (little-endian): "KLPC", format version 0, engine version
1.0.0, sixteen reserved words, the file count; per file the path length,
the path, the data's offset from the start of the pack, its size and the
MD5 of its bytes; then the files' bytes one after the other.
"""
import hashlib
import os
import struct
import sys

MAGIC = b"KLPC"
FORMAT_VERSION = 0
ENGINE_VERSION = (1, 0, 0)


def project_files(root, skip):
    """(res:// path, file path) of every file to pack, sorted by path."""
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in files:
            full = os.path.join(folder, name)
            if name.startswith(".") or os.path.abspath(full) == skip:
                continue
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            found.append(("res://" + rel, full))
    return sorted(found)


def pack_bytes(entries):
    """The whole pack for a list of (res:// path, bytes)."""
    head = MAGIC + struct.pack("<4I", FORMAT_VERSION, *ENGINE_VERSION) + struct.pack("<16I", *([0] * 16))
    head += struct.pack("<I", len(entries))
    table_size = sum(4 + len(path.encode("utf-8")) + 8 + 8 + 16 for path, _ in entries)
    offset = len(head) + table_size
    table = b""
    for path, data in entries:
        raw = path.encode("utf-8")
        table += struct.pack("<I", len(raw)) + raw + struct.pack("<QQ", offset, len(data)) + hashlib.md5(data).digest()
        offset += len(data)
    return head + table + b"".join(data for _, data in entries)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: varlo_pack.py <project folder> <pack file>\n")
        return 2
    root, out = argv[1], argv[2]
    if not os.path.isfile(os.path.join(root, "engine.cfg")):
        sys.stderr.write("varlo_pack: no engine.cfg in '%s'\n" % root)
        return 1
    entries = []
    for path, full in project_files(root, os.path.abspath(out)):
        with open(full, "rb") as f:
            entries.append((path, f.read()))
    data = pack_bytes(entries)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "wb") as f:
        f.write(data)
    print("varlo_pack: %d files, %d bytes -> %s" % (len(entries), len(data), out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
