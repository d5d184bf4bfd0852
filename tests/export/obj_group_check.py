#!/usr/bin/env python3
"""Reads an OBJ file back and checks each group ("g") as a tube surface.

usage: obj_group_check.py FILE KIND... (one KIND per group, in order: "closed NSEG" or "capped")
Every face index lies in the file's vertices and the group's first face index is one past
the vertices of the groups before it. The faces are consistently oriented: no directed edge
twice, no edge in three faces. "closed NSEG": the only boundary is two rings of NSEG edges,
V - E + F = 0. "capped": no boundary (every edge in two faces), V - E + F = 2. Prints
"vertices V faces F" and exits non-zero on the first fault.
"""
import collections
import sys


def main():
    path, kinds = sys.argv[1], sys.argv[2:]
    vertices, groups = [], []
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "v":
            vertices.append(tuple(float(x) for x in w[1:4]))
        elif w[0] == "g":
            groups.append([])
        elif w[0] == "f":
            if not groups:
                sys.exit("face before any group")
            groups[-1].append([int(x) for x in w[1:]])
    if len(groups) != len(kinds):
        sys.exit(f"{len(groups)} groups, expected {len(kinds)}")
    offset = 0
    arg = 0
    for faces in groups:
        kind = kinds[arg]
        arg += 1
        used = sorted({i for f in faces for i in f})
        if not used or used[0] < 1 or used[-1] > len(vertices):
            sys.exit("face index outside the vertices")
        if used[0] != offset + 1:
            sys.exit(f"group starts at index {used[0]}, expected {offset + 1}")
        directed = collections.Counter()
        for f in faces:
            for k in range(len(f)):
                directed[(f[k], f[(k + 1) % len(f)])] += 1
        if max(directed.values()) > 1:
            sys.exit("a directed edge appears twice: faces not consistently oriented")
        undirected = collections.Counter()
        for (a, b), n in directed.items():
            undirected[frozenset((a, b))] += n
        if max(undirected.values()) > 2:
            sys.exit("an edge in three faces")
        boundary = [e for e, n in undirected.items() if n == 1]
        v, e, fc = len(used), len(undirected), len(faces)
        if kind.startswith("closed"):
            nseg = int(kind.split()[1])
            if len(boundary) != 2 * nseg:
                sys.exit(f"{len(boundary)} boundary edges, expected {2 * nseg}")
            # The boundary edges form two rings: every boundary vertex on exactly two of them.
            ends = collections.Counter(i for edge in boundary for i in edge)
            if len(ends) != 2 * nseg or set(ends.values()) != {2}:
                sys.exit("the boundary is not two rings")
            if v - e + fc != 0:
                sys.exit(f"V - E + F = {v - e + fc}, expected 0")
        else:
            if boundary:
                sys.exit(f"{len(boundary)} boundary edges on a capped tube")
            if v - e + fc != 2:
                sys.exit(f"V - E + F = {v - e + fc}, expected 2")
        offset = used[-1]
    print(f"vertices {len(vertices)} faces {sum(len(g) for g in groups)}")


main()
