#!/usr/bin/python3
"""The core's structure as docs/architecture.md states it: each folder of
conversion/ includes only the folders below it, and the public headers
(FLOWARC_PUBLIC_HEADERS) are those cli/, ui/ and ui/win32/ include and the
headers those include, no more.

Usage: core_layers_test.py SOURCE_FOLDER   (exit 0: as stated; 1: not, saying where)
"""

import glob
import os
import re
import sys

LAYERS = ["text", "platform", "archive", "output", "run", "presenter", "view", "report"]
FRONT_ENDS = ["cli", "ui", "ui/win32"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+/[A-Za-z_0-9]+\.h)"', re.M)


def includes(path):
    with open(path, encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def main(source):
    core = os.path.join(source, "conversion")
    faults = []
    rank = {name: i for i, name in enumerate(LAYERS)}
    for path in sorted(glob.glob(os.path.join(core, "**", "*.*"), recursive=True)):
        if not path.endswith((".h", ".cpp")):
            continue
        layer = os.path.relpath(path, core).split(os.sep)[0]
        for header in includes(path):
            folder = header.split("/")[0]
            if folder in rank and layer in rank and rank[folder] > rank[layer]:
                faults.append(f"{os.path.relpath(path, source)} includes {header}, a layer above")

    reached, todo = set(), []
    for front in FRONT_ENDS:
        for path in glob.glob(os.path.join(source, front, "*.*")):
            if path.endswith((".h", ".cpp")):
                todo += [h for h in includes(path) if os.path.exists(os.path.join(core, h))]
    while todo:
        header = todo.pop()
        if header not in reached:
            reached.add(header)
            todo += [h for h in includes(os.path.join(core, header)) if os.path.exists(os.path.join(core, h))]
    with open(os.path.join(core, "CMakeLists.txt"), encoding="utf-8") as f:
        listed = set(re.search(r"set\(FLOWARC_PUBLIC_HEADERS\s+([^)]*)\)", f.read()).group(1).split())
    faults += [f"{h} is public, but no front end reaches it" for h in sorted(listed - reached)]
    faults += [f"{h} is reached by a front end, but not public" for h in sorted(reached - listed)]

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
