#!/usr/bin/env python3
"""Reads a Wavefront OBJ file back and checks its mesh.

usage: obj_check.py FILE [open | broken] [VERTICES [FACES]]
Checks: every face has four distinct vertex numbers within the vertices; with normals, one
vn line per v line and faces of the form a//a; every edge in exactly two faces, in opposite
directions (closed and consistently oriented; "open" lets an edge lie on one face only, the
rim of an open tube); each connected part has Euler characteristic 0 (a tube); no face edge
is more than four times as long as the median edge (a face joined to the wrong ring points
spans the tube). "broken" checks instead that the faces share no vertex, four vertices each
in order. Prints "vertices V faces F parts P shared S" (S: the number of vertices used by
more than one face) and exits non-zero on the first fault.
"""
import collections
import math
import statistics
import sys


def main():
    path = sys.argv[1]
    args = sys.argv[2:]
    kind = args.pop(0) if args and args[0] in ("open", "broken") else "closed"
    verts, normals, faces = [], 0, []
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "v":
            verts.append(tuple(float(x) for x in w[1:4]))
        elif w[0] == "vn":
            normals += 1
        elif w[0] == "f":
            face = []
            for item in w[1:]:
                parts = item.split("/")
                if len(parts) == 3 and parts[0] != parts[2]:
                    sys.exit(f"normal number differs from vertex number in {item}")
                face.append(int(parts[0]))
            faces.append(face)
        elif w[0] not in ("g", "o", "#"):
            sys.exit(f"unknown statement {w[0]}")
    if normals and normals != len(verts):
        sys.exit(f"{normals} normals for {len(verts)} vertices")
    for f in faces:
        if len(f) != 4 or len(set(f)) != 4:
            sys.exit(f"face {f} is not a quad of four distinct vertices")
        if min(f) < 1 or max(f) > len(verts):
            sys.exit(f"face {f} refers outside the {len(verts)} vertices")
    if len(args) > 0 and len(verts) != int(args[0]):
        sys.exit(f"{len(verts)} vertices, expected {args[0]}")
    if len(args) > 1 and len(faces) != int(args[1]):
        sys.exit(f"{len(faces)} faces, expected {args[1]}")
    if kind == "broken":
        for q, f in enumerate(faces):
            if f != [4 * q + 1, 4 * q + 2, 4 * q + 3, 4 * q + 4]:
                sys.exit(f"broken face {q} is {f}")
        if len(verts) != 4 * len(faces):
            sys.exit(f"{len(verts)} vertices for {len(faces)} broken faces")
        print(f"vertices {len(verts)} faces {len(faces)} parts {len(faces)} shared 0")
        return
    directed = collections.Counter()
    for f in faces:
        for k in range(4):
            directed[(f[k], f[(k + 1) % 4])] += 1
    for (u, v), n in directed.items():
        if n != 1 or directed.get((v, u), 0) != 1 and not (kind == "open" and (v, u) not in directed):
            sys.exit(f"edge {u} {v} used {n} times, reversed {directed.get((v, u), 0)} times")
    lengths = [math.dist(verts[u - 1], verts[v - 1]) for (u, v) in directed]
    median = statistics.median(lengths)
    if max(lengths) > 4 * median:
        sys.exit(f"an edge of length {max(lengths)} against the median {median}")
    parent = list(range(len(verts) + 1))

    def find(x):
        while parent[x] != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    for f in faces:
        for v in f[1:]:
            parent[find(v)] = find(f[0])
    used = {v for f in faces for v in f}
    per_part = collections.defaultdict(lambda: [0, 0, 0])
    for v in used:
        per_part[find(v)][0] += 1
    for (u, v) in {(min(e), max(e)) for e in directed}:
        per_part[find(u)][1] += 1
    for f in faces:
        per_part[find(f[0])][2] += 1
    for v_count, e_count, f_count in per_part.values():
        chi = v_count - e_count + f_count
        if chi != 0:
            sys.exit(f"a part has Euler characteristic {chi}")
    uses = collections.Counter(v for f in faces for v in f)
    shared = sum(1 for n in uses.values() if n > 1)
    print(f"vertices {len(verts)} faces {len(faces)} parts {len(per_part)} shared {shared}")


main()
