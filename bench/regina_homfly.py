#!/usr/bin/python3
# The HOMFLY-PT polynomials of the diagrams homfly_bench wrote (NAME.dat, crossing data in
# Jenkins' format; NAME.homfly, Skeinora's answer in v and z) computed again by Regina, a
# topology program outside this project: each answer is checked equal to Skeinora's, and the
# time Regina takes per diagram (reading the diagram and computing the polynomial, the best of a
# few rounds) is printed for bench/compare.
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


def main():
    folder = sys.argv[1]
    names = sorted(os.path.basename(p)[:-4] for p in glob.glob(os.path.join(folder, "*.dat")))
    data = {n: open(os.path.join(folder, n + ".dat")).read() for n in names}
    ours = {n: open(os.path.join(folder, n + ".homfly")).read().strip() for n in names}
    random.seed(80)
    points = [(Fraction(random.randint(2, 9), random.randint(2, 9)), Fraction(random.randint(2, 9), random.randint(2, 9)))
              for _ in range(4)]
    differ = []
    best = None
    for _ in range(5):
        elapsed = 0.0
        for n in names:
            start = time.perf_counter()
            poly = regina.Link.fromJenkins(data[n]).homflyAZ()
            elapsed += time.perf_counter() - start
            if best is None:
                # Ours is P(v, z) with v^-1 P(L+) - v P(L-) = z P(L0); Regina's a P(L+) - a^-1 P(L-) = z P(L0).
                terms = regina_terms(poly)
                for v, z in points:
                    theirs = sum(c * (1 / v) ** pa * z ** pz for (pa, pz), c in terms.items())
                    if theirs != skeinora_value(ours[n], v, z):
                        differ.append(n)
                        break
        best = elapsed if best is None else min(best, elapsed)
    print("regina %s: %d diagrams, %d answers differ%s" % (regina.versionString(), len(names), len(differ),
                                                           (": " + " ".join(differ)) if differ else ""))
    print("regina_ms_per_diagram %.6f" % (best * 1000 / max(1, len(names))))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
