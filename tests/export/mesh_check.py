#!/usr/bin/env python3
"""Reads an StL file (ASCII or binary) back and checks it as a printable solid.

usage: mesh_check.py FILE PARTS SIGN [VOLUME]
Checks: no NaN; for binary, the count field equals the facets the size holds; every edge in
exactly two facets, in opposite directions; PARTS connected parts, each with Euler
characteristic 0 (a tube); the signed volume has the SIGN given (+ or -) and, with VOLUME,
equals it within 0.1 %. Prints "facets N volume V" and exits non-zero on the first fault.
"""
import collections
import math
import struct
import sys


def read(path):
    data = open(path, "rb").read()
    if data[:6] == b"solid " and b"facet normal" in data[:400]:
        tris = []
        corners = []
        for line in data.decode().splitlines():
            w = line.split()
            if w and w[0] == "vertex":
                corners.append(tuple(float(x) for x in w[1:4]))
                if len(corners) == 3:
                    tris.append(tuple(corners))
                    corners = []
        if corners or not data.rstrip().endswith(b"endsolid"):
            sys.exit("ASCII file not ended properly")
        return tris
    (count,) = struct.unpack_from("<I", data, 80)
    if len(data) != 84 + 50 * count:
        sys.exit(f"count field {count} does not match the size {len(data)}")
    tris = []
    for k in range(count):
        v = struct.unpack_from("<12f", data, 84 + 50 * k)
        tris.append((v[3:6], v[6:9], v[9:12]))
    return tris


def main():
    path, parts, sign = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    tris = read(path)
    if any(math.isnan(c) for t in tris for p in t for c in p):
        sys.exit("NaN coordinate")
    directed = collections.Counter()
    for a, b, c in tris:
        for u, v in ((a, b), (b, c), (c, a)):
            directed[(u, v)] += 1
    for (u, v), n in directed.items():
        if n != 1 or directed.get((v, u), 0) != 1:
            sys.exit(f"edge {u} {v} used {n} times, reversed {directed.get((v, u), 0)} times")
    # Parts by shared vertices.
    parent = {}

    def find(x):
        while parent.setdefault(x, x) != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    for a, b, c in tris:
        ra, rb, rc = find(a), find(b), find(c)
        parent[rb] = ra
        parent[find(rc)] = ra
    faces = collections.Counter(find(t[0]) for t in tris)
    verts = collections.Counter(find(v) for v in parent)
    edges = collections.Counter(find(u) for (u, v) in directed)
    if len(faces) != parts:
        sys.exit(f"{len(faces)} parts, expected {parts}")
    for root in faces:
        chi = verts[root] - edges[root] // 2 + faces[root]
        if chi != 0:
            sys.exit(f"a part has Euler characteristic {chi}")
    volume = 0.0
    for a, b, c in tris:
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0])
                   + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6
    if (volume > 0) != (sign == "+"):
        sys.exit(f"signed volume {volume} has the wrong sign")
    if len(sys.argv) > 4 and abs(volume - float(sys.argv[4])) > 1e-3 * abs(volume):
        sys.exit(f"volume {volume}, expected {sys.argv[4]}")
    print(f"facets {len(tris)} volume {volume:.4f}")


main()
