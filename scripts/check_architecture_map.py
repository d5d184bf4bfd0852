#!/usr/bin/env python3
"""Checks that docs/architecture.md still maps the tree: every folder of src/floors.txt has its
entry, every hook that a lower folder offers and an upper one fills is named in the hook
tables, and every hook the tables name exists. Prints what is missing; fails when anything is.

Usage: check_architecture_map.py SOURCE_TREE
"""
import os
import re
import sys

top = sys.argv[1] if len(sys.argv) > 1 else "."
src = os.path.join(top, "src")
doc = open(os.path.join(top, "docs", "architecture.md"), encoding="utf-8").read()
problems = []

# The floors: folder -> (floor, siblings it may include).
floors = {}
for line in open(os.path.join(src, "floors.txt"), encoding="utf-8"):
    words = line.split("#", 1)[0].split()
    if len(words) >= 2:
        floors[words[0]] = (int(words[1]), set(words[2:]))

for folder in floors:
    if not re.search(r"^- \*\*" + re.escape(folder) + r"\*\*", doc, re.M):
        problems.append(f"folder `{folder}' of src/floors.txt has no entry under 'What each folder owns'")


def folder_of(path):
    return os.path.relpath(path, src).split(os.sep)[0]


def stands_above(filler, offerer):
    """True when files of folder `filler` may include `offerer` and do not belong to it."""
    if filler == offerer or filler not in floors or offerer not in floors:
        return filler == "main.cpp"
    f_floor, f_siblings = floors[filler]
    o_floor, _ = floors[offerer]
    return f_floor > o_floor or (f_floor == o_floor and offerer in f_siblings)


sources = {}
for root, _, files in os.walk(src):
    for name in files:
        if name.endswith((".cpp", ".h")):
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                # Comments say nothing of who fills what.
                sources[path] = re.sub(r"//[^\n]*", "", f.read())

# A hook: a function pointer or a struct of them that a header declares for others to fill
# (extern NAME_hook / NAME_hooks), or a registration function add_..._hook.
offered = {}
for path, text in sources.items():
    if not path.endswith(".h"):
        continue
    for m in re.finditer(r"^\s*extern\b[^;]*?\b(\w+_hooks?)\s*(?:\[[^\]]*\])?\s*;", text, re.M):
        offered[m.group(1)] = folder_of(path)
    for m in re.finditer(r"^\s*extern\b[^;]*?\(\s*\*\s*(\w+_hooks?)\s*\)", text, re.M):
        offered[m.group(1)] = folder_of(path)
    for m in re.finditer(r"^\s*(?:void|bool|int)\s+(add_\w+_hook)\s*\(", text, re.M):
        offered[m.group(1)] = folder_of(path)

for hook, offerer in sorted(offered.items()):
    filled = re.compile(r"\b" + hook + r"\b(?:\s*\.\s*\w+)?\s*=[^=]|\b" + hook + r"\s*\(" if hook.startswith("add_")
                        else r"\b" + hook + r"\b(?:\s*\.\s*\w+)?\s*=[^=]")
    fillers = sorted({folder_of(p) for p, t in sources.items() if stands_above(folder_of(p), offerer) and filled.search(t)})
    if fillers and "`" + hook not in doc and hook + "`" not in doc and "." + hook not in doc:
        problems.append(f"hook `{hook}' of {offerer}, filled by {', '.join(fillers)}, has no row in the hook tables")

words = set()
for text in sources.values():
    words.update(re.findall(r"\w+", text))
hooks_section = doc[doc.find("## Hooks and who fills them"):doc.find("## Reset")]
for name in sorted(set(re.findall(r"\b(\w+_hooks?)\b", hooks_section))):
    if name not in words:
        problems.append(f"the hook tables name `{name}', which the tree does not have")

for p in problems:
    print(p)
print(f"{len(problems)} problem(s) in docs/architecture.md")
sys.exit(1 if problems else 0)
