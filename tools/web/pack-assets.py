#!/usr/bin/env python3
"""Packs asset files into one blob and its index, for the web edition's loader (host/web/shell).

    pack-assets.py OUT_STEM ROOT [--include GLOB ...] [--exclude GLOB ...] [--no-recurse DIR ...]

writes OUT_STEM.pack (the files one after another) and OUT_STEM.json ({"files": [[path, offset,
size], ...], "bytes": N}), paths relative to ROOT with '/' between parts, sorted, so that the same
files give the same bytes. The page fetches the blob with a progress bar and writes each file into the
module's file system before the game starts.
"""
import argparse
import fnmatch
import json
import os
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("root")
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("--exclude", action="append", default=[])
    args = parser.parse_args()
    names = []
    for folder, dirs, files in os.walk(args.root):
        dirs.sort()
        for name in sorted(files):
            rel = os.path.relpath(os.path.join(folder, name), args.root).replace(os.sep, "/")
            if args.include and not any(fnmatch.fnmatch(rel, g) for g in args.include):
                continue
            if any(fnmatch.fnmatch(rel, g) for g in args.exclude):
                continue
            names.append(rel)
    names.sort()
    index = []
    offset = 0
    with open(args.out + ".pack", "wb") as blob:
        for rel in names:
            with open(os.path.join(args.root, rel), "rb") as f:
                data = f.read()
            blob.write(data)
            index.append([rel, offset, len(data)])
            offset += len(data)
    with open(args.out + ".json", "w") as f:
        json.dump({"files": index, "bytes": offset}, f, separators=(",", ":"))
    if not names:
        print("pack-assets: no file for " + args.out, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
