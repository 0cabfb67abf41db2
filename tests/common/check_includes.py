#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

The layers and what each may use are read from the tdms_layer() calls of
the top CMakeLists.txt, the one declaration the build links by; a folder
named programs/ may include anything.
Usage: check_includes.py [SOURCE_DIR]
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))
declared = {}
with open(os.path.join(root, "CMakeLists.txt")) as f:
    for m in re.finditer(r"^\s*tdms_layer\(([^)]*)\)", f.read(), re.M):
        name, *below = m.group(1).split()
        declared[name] = set(below)
if not declared:
    sys.exit("check_includes: no tdms_layer() calls in CMakeLists.txt")

include = re.compile(r'^\s*#\s*include\s*"(([^"/]+)/[^"]*)"')
bad = 0
files = 0
for layer in sorted(declared):
    folder = os.path.join(root, layer)
    for dirpath, _, names in os.walk(folder):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            files += 1
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = include.match(line)
                    if not m or m.group(2) not in declared:
                        continue
                    used = m.group(2)
                    if used != layer and used not in declared[layer]:
                        bad += 1
                        allowed = ", ".join(sorted(declared[layer])) or "nothing"
                        print("%s:%d: includes %s, but %s may use only %s"
                              % (os.path.relpath(path, root), number, m.group(1), layer, allowed))
if bad:
    print("check_includes: %d upward include(s)" % bad)
    sys.exit(1)
print("check_includes: %d files, every include points downwards" % files)
