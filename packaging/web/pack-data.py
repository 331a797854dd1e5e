#!/usr/bin/env python3
"""Packs the page's data package with Emscripten's file packager, the same
bytes from any build of the same files.

    pack-data.py FILE_PACKAGER OUT_DIR [--leave-out PATH]... SRC=DST...

Every file under each folder SRC goes into the package under DST (a folder
of the page's file system), in sorted order, less the paths matched by a
--leave-out pattern (relative to a SRC, as "fonts/kosmos.otf" or
"fonts/*.txt"). Writes OUT_DIR/zorva.data
and its loader OUT_DIR/zorva.data.js, which the program is linked with.

The packager runs in OUT_DIR so that the loader names the package by its
bare file name (a relative URL, never the build's path), and the package's
random id, used only by a preload cache the page does not use, is made from
the package's bytes.
"""
import fnmatch
import hashlib
import os
import re
import subprocess
import sys
import uuid

def main():
    args = sys.argv[1:]
    if len(args) < 3:
        sys.exit(__doc__)
    packager, out_dir = args[0], os.path.abspath(args[1])
    leave_out, trees = set(), []
    rest = args[2:]
    while rest:
        if rest[0] == "--leave-out":
            leave_out.add(rest[1])
            rest = rest[2:]
            continue
        src, dst = rest[0].split("=", 1)
        trees.append((os.path.abspath(src), dst.rstrip("/")))
        rest = rest[1:]
    files = []
    for src, dst in trees:
        found = []
        for top, dirs, names in os.walk(src):
            for name in names:
                rel = os.path.relpath(os.path.join(top, name), src).replace(os.sep, "/")
                if any(fnmatch.fnmatchcase(rel, p) for p in leave_out):
                    continue
                found.append(rel)
        if not found:
            sys.exit(f"{src}: no files to pack")
        files += [f"{src}/{rel}@{dst}/{rel}" for rel in sorted(found)]
    os.makedirs(out_dir, exist_ok=True)
    env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
    # The packager reminds every run that the program needs a file system
    # (FORCE_FILESYSTEM, which the link sets): shown only when it fails.
    run = subprocess.run([packager, "zorva.data", "--preload", *files, "--js-output=zorva.data.js", "--no-node"],
                         cwd=out_dir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.exit(f"{packager} failed ({run.returncode}):\n{run.stderr}")
    with open(os.path.join(out_dir, "zorva.data"), "rb") as f:
        digest = hashlib.sha256(f.read()).digest()
    loader_path = os.path.join(out_dir, "zorva.data.js")
    with open(loader_path) as f:
        loader = f.read()
    loader, n = re.subn(r'"package_uuid": "[0-9a-f-]+"', f'"package_uuid": "{uuid.UUID(bytes=digest[:16])}"', loader)
    if n != 1:
        sys.exit(f"{loader_path}: no package id found to fix")
    if out_dir in loader:
        sys.exit(f"{loader_path}: names the build folder {out_dir}")
    with open(loader_path, "w") as f:
        f.write(loader)


if __name__ == "__main__":
    main()
