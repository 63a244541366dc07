#!/usr/bin/env python3
"""Checks that the build's links allow every project include.

Usage: check_layers.py <build>/layering.txt <source folder>

layering.txt has one line per library or program (written by CMake):
name, source folder, its source files (";"-separated) and the libraries it
links (";"-separated), tab-separated. A file belongs to the targets that
compile it; a header to the target that compiles the .cpp of the same name
beside it, else to the first library defined in its folder. A file may
include a project header only when one of the header's owners is the
including file's own target or a library it links, directly or through
other libraries. Prints each include that breaks this and exits 1.
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(table, top):
    top = os.path.realpath(top)
    links = {}
    owners = defaultdict(set)          # file -> targets
    first_library_in = {}              # folder -> first library defined there
    for line in open(table, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line:
            continue
        name, folder, files, linked = (line.split("\t") + ["", "", ""])[:4]
        links[name] = [l for l in linked.split(";") if l.startswith("lm_")]
        folder = os.path.realpath(folder)
        if name.startswith("lm_"):
            first_library_in.setdefault(folder, name)
        for f in filter(None, files.split(";")):
            f = os.path.realpath(f)
            owners[f].add(name)
            stem, ext = os.path.splitext(f)
            if ext in (".cpp", ".cc", ".c"):
                for h in (".h", ".hpp"):
                    if os.path.exists(stem + h):
                        owners[stem + h].add(name)

    def reach(name, seen=None):
        seen = set() if seen is None else seen
        for l in links.get(name, []):
            if l not in seen:
                seen.add(l)
                reach(l, seen)
        return seen

    def owners_of(path):
        if path in owners:
            return owners[path]
        lib = first_library_in.get(os.path.dirname(path))
        return {lib} if lib else set()

    closure = {name: reach(name) | {name} for name in links}
    # Each file is checked as part of every target that owns it, starting
    # from the compiled files and their headers.
    problems = []
    checked = set()
    pending = [(f, t) for f, ts in list(owners.items()) for t in ts]
    while pending:
        path, target = pending.pop()
        if (path, target) in checked or not os.path.exists(path):
            continue
        checked.add((path, target))
        text = open(path, encoding="utf-8", errors="replace").read()
        for inc in INCLUDE.findall(text):
            full = os.path.realpath(os.path.join(top, inc))
            if not os.path.exists(full):
                continue  # a system or generated header
            who = owners_of(full)
            if not who:
                continue  # a file no target builds on (test data, scripts)
            if full not in owners:
                # A header with no .cpp beside it: checked as its folder's.
                pending.extend((full, t) for t in who)
            if who & closure[target]:
                continue
            rel = os.path.relpath(path, top)
            problems.append(f"{rel}: includes \"{inc}\" ({', '.join(sorted(who))}), "
                            f"which {target} does not link")
    for p in sorted(set(problems)):
        print(p)
    if problems:
        print(f"layering: {len(set(problems))} include(s) not allowed by the links")
        return 1
    print(f"layering: {len(checked)} file/target pairs checked, every include allowed by the links")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
