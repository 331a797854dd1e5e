#!/usr/bin/env python3
"""Packs a folder into a zip that is the same bytes from any build of the
same commit: entries in sorted order, one fixed time on every entry, fixed
permissions, no owner or access times.

    make-zip.py [--contents] ZIP FOLDER SOURCE-TREE

The folder goes in under its own name (the Windows zip's ZORVA/), or with
--contents only what it holds, at the zip's top (the web page's zip, whose
index.html a host expects there). The time is SOURCE_DATE_EPOCH when it is
set, else the source tree's last commit time, else 1980-01-01 (the zip
format's first day).
"""
import os
import subprocess
import sys
import time
import zipfile


def epoch(source_tree):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", source_tree, "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return 315532800


def entry(name, date_time, mode):
    info = zipfile.ZipInfo(name, date_time)
    info.create_system = 3  # Unix, so that the permissions below are read
    info.external_attr = mode << 16
    return info


def main():
    args = sys.argv[1:]
    contents = args[:1] == ["--contents"]
    if contents:
        args = args[1:]
    if len(args) != 3:
        sys.exit(f"usage: {sys.argv[0]} [--contents] ZIP FOLDER SOURCE-TREE")
    out, folder, source_tree = args
    # Zip times have no zone and start in 1980.
    date_time = time.gmtime(max(epoch(source_tree), 315532800))[:6]
    root = os.path.abspath(folder)
    base = root if contents else os.path.dirname(root)
    paths = []
    for top, dirs, files in os.walk(root):
        if top != root or not contents:
            paths.append(top)
        paths.extend(os.path.join(top, f) for f in files)
    tmp = out + ".part"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for path in sorted(paths, key=lambda p: os.path.relpath(p, base).split(os.sep)):
            name = os.path.relpath(path, base).replace(os.sep, "/")
            if os.path.isdir(path):
                z.writestr(entry(name + "/", date_time, 0o040755), b"")
            else:
                with open(path, "rb") as f:
                    data = f.read()
                z.writestr(entry(name, date_time, 0o100644), data, zipfile.ZIP_DEFLATED, 9)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
