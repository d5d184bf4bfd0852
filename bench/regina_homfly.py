#!/usr/bin/python3
# The HOMFLY-PT polynomials of the diagrams homfly_bench wrote (NAME.dat, crossing data in
# Jenkins' format; NAME.homfly, Skeinora's answer in v and z) computed again by Regina, a
# topology program outside this project: each answer is checked equal to Skeinora's, and the
# time Regina takes per diagram of each class (reading the diagram and computing the
# polynomial: the table knots' stick-polygon views and minimal diagrams by its default
# algorithm, the best of a few rounds; the large
# torus knots and lattice views by its treewidth algorithm, once) is printed for bench/compare.
#   regina_homfly.py FOLDER
import glob
import os
import random
import sys
import time
from fractions import Fraction

import regina


def regina_terms(poly):
    """Regina's polynomial in a and z as {(power of a, power of z): coefficient}."""
    text = poly.str("a", "z").replace(" - ", " + -")
    terms = {}
    if text == "0":
        return terms
    for term in text.split(" + "):
        coef, pa, pz = 1, 0, 0
        for token in term.split():
            if token == "-":
                coef = -coef
            elif token.lstrip("-").isdigit():
                coef *= int(token)
            else:
                if token.startswith("-"):
                    coef, token = -coef, token[1:]
                var, _, exp = token.partition("^")
                e = int(exp) if exp else 1
                if var == "a":
                    pa += e
                else:
                    pz += e
        terms[(pa, pz)] = terms.get((pa, pz), 0) + coef
    return terms


def skeinora_value(text, v, z):
    return eval(text.replace("^", "**"), {"__builtins__": {}}, {"v": v, "z": z})


def kind_of(name):
    """The class of a diagram, as homfly_bench names them: table, minimal, torus-2, torus-3, torus-7, lattice."""
    if name.startswith("torus-"):
        return "torus-" + name.split("-")[1]
    if name.startswith("lattice-"):
        return "lattice"
    if name.startswith("minimal-"):
        return "minimal"
    return "table"


# Regina's engines give no answer for the wide (7, 8) torus knot in ten minutes: not asked.
UNANSWERED = {"torus-7-8"}


def main():
    folder = sys.argv[1]
    names = sorted(os.path.basename(p)[:-4] for p in glob.glob(os.path.join(folder, "*.dat")))
    names = [n for n in names if n not in UNANSWERED and open(os.path.join(folder, n + ".homfly")).read().strip()]
    data = {n: open(os.path.join(folder, n + ".dat")).read() for n in names}
    ours = {n: open(os.path.join(folder, n + ".homfly")).read().strip() for n in names}
    random.seed(80)
    points = [(Fraction(random.randint(2, 9), random.randint(2, 9)), Fraction(random.randint(2, 9), random.randint(2, 9)))
              for _ in range(4)]
    differ = []
    best = {}
    for round in range(5):
        elapsed = {}
        for n in names:
            kind = kind_of(n)
            if round > 0 and kind not in ("table", "minimal"):
                continue  # the large diagrams are timed once
            start = time.perf_counter()
            link = regina.Link.fromJenkins(data[n])
            poly = link.homflyAZ() if kind in ("table", "minimal") else link.homflyAZ(regina.ALG_TREEWIDTH)
            elapsed[kind] = elapsed.get(kind, 0.0) + time.perf_counter() - start
            if round == 0:
                # Ours is P(v, z) with v^-1 P(L+) - v P(L-) = z P(L0); Regina's a P(L+) - a^-1 P(L-) = z P(L0).
                terms = regina_terms(poly)
                for v, z in points:
                    theirs = sum(c * (1 / v) ** pa * z ** pz for (pa, pz), c in terms.items())
                    if theirs != skeinora_value(ours[n], v, z):
                        differ.append(n)
                        break
        for kind, t in elapsed.items():
            best[kind] = min(best.get(kind, t), t)
    print("regina %s: %d diagrams, %d answers differ%s" % (regina.versionString(), len(names), len(differ),
                                                           (": " + " ".join(differ)) if differ else ""))
    counts = {}
    for n in names:
        counts[kind_of(n)] = counts.get(kind_of(n), 0) + 1
    for kind in sorted(best):
        print("regina_ms_per_diagram %s %.6f" % (kind, best[kind] * 1000 / counts[kind]))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
