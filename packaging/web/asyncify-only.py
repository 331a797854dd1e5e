#!/usr/bin/env python3
"""Lists the functions of a web program that can be on the stack when it
waits, for the link's -sASYNCIFY_ONLY: only those are instrumented.

    asyncify-only.py --emcc EMCC --wasm-dis WASM_DIS --nm NM --program GRAPH.wasm
                     --own ARCHIVE_OR_OBJECT... --library ARCHIVE...
                     --out LIST

GRAPH.wasm is the same program linked without ASYNCIFY and with its
function names (--profiling-funcs): the code the real link's ASYNCIFY pass
sees, after the same optimisations. The program waits only in the imports
that emcc (EMCC, whose DEFAULT_ASYNCIFY_IMPORTS are read) treats as ones
that may: the awaited animation frame (an EM_ASYNC_JS function),
emscripten_sleep (which SDL_Delay and SDL's GL buffer swap call), fd_sync
(an fsync, which saves the browser's storage), and the others of that list
the program may import. A function can wait when it calls one of them, or a
function that can wait:
- directly (the wasm's call graph, exact);
- through a pointer (a C++ virtual call, std::function, a C function
  pointer): a function whose address is taken and that can wait is taken as
  called by every indirect call of its signature in its own part of the
  program, and in the game's own code (the --own files). A part is one
  library archive (SDL2, SDL2_ttf, FreeType...) or the game and engine;
  function pointers are called within the library that made them or by the
  game, never by another library (the game hands no library a function of
  its own: no event watch or filter, timer or custom stream). An invoke_*
  import (the trampoline of a call under setjmp) is such an indirect call.
Every such function is listed (about a fifth of the game's); the rest is
left as it is. ASYNCIFY's own analysis must assume that every indirect call
can wait, and so instruments about half of all functions: the list keeps
the game's wasm 0.49 MB (19 %) smaller.

NEVER_WAITS names the few functions that the call graph says could wait
but never do in a page, which has one thread; each must still be in the
program (else the list is stale and the build fails).
"""
import argparse
import ast
import collections
import fnmatch
import re
import subprocess
import sys

NEVER_WAITS = {
    # SDL's spin lock sleeps only while another thread holds the lock.
    "SDL_AtomicLock": "spins only while another thread holds the lock",
    # SDL's allocator calls its memory functions through pointers: the C
    # library's malloc family, never a function that waits.
    "SDL_malloc": "calls the C library's allocator through a pointer",
    "SDL_calloc": "calls the C library's allocator through a pointer",
    "SDL_realloc": "calls the C library's allocator through a pointer",
    "SDL_free": "calls the C library's allocator through a pointer",
}


def unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def base_name(name):
    """The source-level name: binaryen gives duplicates a .N suffix."""
    return re.sub(r"\.\d+$", "", name)


def signature(header):
    params = re.findall(r"\(param(?: \$\S+)? ([^)]*)\)", header)
    results = re.findall(r"\(result ([^)]*)\)", header)
    return " ".join(" ".join(params).split()) + " -> " + " ".join(" ".join(results).split())


def defined_functions(nm, path):
    out = subprocess.run([nm, "--defined-only", "-C", path], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "TtWw":
            names.add(parts[2])
    return names


def emcc_async_imports(emcc):
    """emcc's own list of the imports that may wait ("module.name" or a name
    in "env"; a trailing * is a wildcard)."""
    text = open(emcc).read()
    m = re.search(r"^DEFAULT_ASYNCIFY_IMPORTS = (\[.*?\])", text, re.M | re.S)
    if not m:
        sys.exit(f"{emcc}: no DEFAULT_ASYNCIFY_IMPORTS list")
    return [n if "." in n else "env." + n for n in ast.literal_eval(m.group(1))]


INVOKE_TYPES = {"v": "", "i": "i32", "j": "i64", "f": "f32", "d": "f64"}


def invoke_signature(name):
    """The signature of the function an invoke_<sig> trampoline calls."""
    code = name[len("invoke_"):]
    if not code or any(c not in INVOKE_TYPES for c in code):
        return None
    params = " ".join(INVOKE_TYPES[c] for c in code[1:])
    return params + " -> " + INVOKE_TYPES[code[0]]


def pattern(name):
    """The name as an ASYNCIFY list entry: emcc joins the entries with
    commas and binaryen splits them again, so everything from the first
    bracket, space or dot on becomes a wildcard (emcc reads a dot as a
    space), which may match overloads too: instrumenting more is safe. An
    anonymous namespace becomes a wildcard as well."""
    name = base_name(name).replace("(anonymous namespace)", "*")
    cut = re.search(r"[(<\[ ,.]", name)
    return name[: cut.start()] + "*" if cut else name


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--emcc", required=True)
    ap.add_argument("--wasm-dis", required=True)
    ap.add_argument("--nm", required=True)
    ap.add_argument("--program", required=True)
    ap.add_argument("--own", nargs="+", required=True)
    ap.add_argument("--library", nargs="*", default=[])
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    part = {}
    for path in args.own:
        for name in defined_functions(args.nm, path):
            part[name] = "own"
    for path in args.library:
        for name in defined_functions(args.nm, path):
            part.setdefault(name, path)

    text = subprocess.run([args.wasm_dis, args.program], check=True, capture_output=True, text=True).stdout
    types = {m.group(1): signature(m.group(2)) for m in re.finditer(r"^ \(type (\$\S+) \(func(.*)\)\)$", text, re.M)}
    async_imports = emcc_async_imports(args.emcc)
    waits, imports, invokes = set(), set(), {}
    for m in re.finditer(r'^ \(import "([^"]*)" "([^"]*)" \(func (\$[^\s)]+)', text, re.M):
        imports.add(m.group(3))
        if any(fnmatch.fnmatchcase(f"{m.group(1)}.{m.group(2)}", p) for p in async_imports):
            waits.add(m.group(3))
        elif m.group(2).startswith("invoke_"):
            invokes[m.group(3)] = invoke_signature(m.group(2))
            if invokes[m.group(3)] is None:
                sys.exit(f"{args.program}: an invoke import of an unknown signature: {m.group(2)}")
    if not waits:
        sys.exit(f"{args.program}: imports nothing that waits; is it the program's call graph?")
    starts = list(re.finditer(r"^ \(func (\$[^\s)]+)([^\n]*)", text, re.M))
    if not starts or "$main" not in {m.group(1) for m in starts}:
        sys.exit(f"{args.program}: no function names (link it with --profiling-funcs)")
    sig, callers, indirect = {}, collections.defaultdict(set), collections.defaultdict(set)
    for i, m in enumerate(starts):
        body = text[m.end() : starts[i + 1].start() if i + 1 < len(starts) else len(text)]
        f = m.group(1)
        sig[f] = signature(m.group(2))
        for call in re.finditer(r"\((?:return_)?call (\$[^\s)]+)", body):
            callers[call.group(1)].add(f)
            if call.group(1) in invokes:
                indirect[f].add(invokes[call.group(1)])
        for call in re.finditer(r"\((?:return_)?call_indirect (?:\$\S+ )?\(type (\$[^\s)]+)\)", body):
            indirect[f].add(types[call.group(1)])
    table = set()
    for m in re.finditer(r"^ \(elem [^\n]*", text, re.M):
        table.update(re.findall(r"\$[^\s)]+", m.group(0)))

    name = {f: unescape(f[1:]) for f in list(sig) + list(imports)}
    part_of = lambda f: part.get(base_name(name[f]), "system")
    by_part_sig = collections.defaultdict(set)
    for f, sigs in indirect.items():
        for s in sigs:
            by_part_sig[(part_of(f), s)].add(f)
    never = {f for f in sig if base_name(name[f]) in NEVER_WAITS}
    missing = set(NEVER_WAITS) - {base_name(name[f]) for f in never}
    if missing:
        sys.exit(f"{args.program}: NEVER_WAITS names functions the program does not have: {sorted(missing)}")

    can_wait, todo = set(waits), list(waits)
    while todo:
        f = todo.pop()
        reach = set(callers[f])
        if f in table:
            reach |= by_part_sig[(part_of(f), sig[f])] | by_part_sig[("own", sig[f])]
        for c in reach - can_wait - never:
            can_wait.add(c)
            todo.append(c)
    listed = sorted({pattern(name[f]) for f in can_wait - imports} - {"*"})
    if any(p.startswith("*") and len(p) < 4 for p in listed):
        sys.exit(f"{args.program}: a list entry would match every function")
    with open(args.out, "w") as out:
        out.write("\n".join(listed) + "\n")
    print(f"asyncify-only: {len(can_wait - imports)} of {len(sig)} functions can wait ({len(listed)} entries)")


if __name__ == "__main__":
    main()
