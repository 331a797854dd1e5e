#!/usr/bin/env python3
"""Names the site's program and data package by their content, so that a
host or a browser may keep them as long as it likes: a new build brings
new names, never new bytes under an old name.

    name-by-content.py SITE

Renames SITE/zorva.wasm and SITE/zorva.data to zorva.<hash>.wasm and
zorva.<hash>.data (the first 16 hex digits of their SHA-256), and puts in
front of SITE/zorva.js the map from the names the program asks for to the
files' names (Module.zorvaFiles, read by pre.js's locateFile), and the
same names into index.html's list of files to fetch early (in place of its
mark). zorva.js
keeps its name, which index.html and embedding pages use: a host sends it
with its validators (Last-Modified, ETag), and the browser asks whether it
changed.
"""
import hashlib
import json
import os
import sys

NAMED = ["zorva.wasm", "zorva.data"]
MARK = "/* zorva: files named by their content */"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    site = sys.argv[1]
    names = {}
    for name in NAMED:
        path = os.path.join(site, name)
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()[:16]
        stem, ext = os.path.splitext(name)
        names[name] = f"{stem}.{digest}{ext}"
        os.replace(path, os.path.join(site, names[name]))
    js = os.path.join(site, "zorva.js")
    with open(js) as f:
        program = f.read()
    head = ("var Module = typeof Module !== 'undefined' ? Module : {};\n"
            f"Module.zorvaFiles = {json.dumps(names, sort_keys=True)};\n")
    with open(js, "w") as f:
        f.write(head + program)
    # index.html fetches them early (a preload) by the same names.
    page = os.path.join(site, "index.html")
    with open(page) as f:
        html = f.read()
    if html.count(MARK) != 1:
        sys.exit(f"{page}: the mark {MARK} is there {html.count(MARK)} times, not once")
    html = html.replace(MARK, ", ".join(json.dumps(names[n]) for n in NAMED))
    with open(page, "w") as f:
        f.write(html)


if __name__ == "__main__":
    main()
