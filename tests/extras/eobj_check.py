#!/usr/bin/env python3
"""Reads an EOBJ file back on its own and checks its faces as closed manifolds.

usage: eobj_check.py FILE PARTS
Checks: the name line, the vertex count and that many "x y z" lines; every face index inside
the vertices; every directed face edge used once and its reverse once (each edge in two faces,
opposite ways); PARTS connected parts. Prints "vertices N faces F colours C".
"""
import collections
import sys


def main():
    path, parts = sys.argv[1], int(sys.argv[2])
    lines = [l.strip() for l in open(path).read().splitlines()]
    if not lines[0].startswith("# "):
        sys.exit("no name line")
    n = int(lines[1])
    verts = [tuple(float(x) for x in l.split()) for l in lines[2:2 + n]]
    if len(verts) != n or any(len(v) != 3 for v in verts):
        sys.exit("vertex lines do not match the count")
    faces, colours = [], 0
    for l in lines[2 + n:]:
        w = l.split()
        if w[0] == "f":
            idx = [int(x) for x in w[1:]]
            if len(idx) < 3 or min(idx) < 0 or max(idx) >= n:
                sys.exit(f"bad face {l}")
            faces.append(idx)
        elif w[0] == "c":
            colours += 1
        elif w[0] != "b":
            sys.exit(f"unexpected line {l}")
    directed = collections.Counter()
    for f in faces:
        for k in range(len(f)):
            directed[(f[k], f[(k + 1) % len(f)])] += 1
    for (u, v), c in directed.items():
        if c != 1 or directed[(v, u)] != 1:
            sys.exit(f"edge {u}-{v} not in exactly two faces, opposite ways")
    parent = list(range(n))

    def find(a):
        while parent[a] != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    for f in faces:
        for k in f[1:]:
            parent[find(k)] = find(f[0])
    used = {find(k) for f in faces for k in f}
    if len(used) != parts:
        sys.exit(f"{len(used)} parts, expected {parts}")
    print(f"vertices {n} faces {len(faces)} colours {colours}")


main()
