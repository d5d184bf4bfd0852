#!/usr/bin/env python3
"""Types wrong arguments at every command and lists the lines that were met with silence.

A developer's tool, not a test: for each command that `help` lists and each wrong argument
(a word where a number belongs, a negative, a huge or a fractional number, words past the
end), a fresh headless run builds a trefoil, types the line and reads the link back. A line is
listed when the command said nothing at all, or changed the link without a complaint.

  scripts/argument_sweep.py BUILD_DIR [--only CMD,CMD] [--args 'abc|-1|...'] [--jobs N]

What it lists is a place to look, not a verdict: a command may rightly say nothing (`noop`),
and a word may be an option the command defines.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_ARGS = ["abc", "-1", "0", "99999", "3.5", "1e12", "abc abc abc", "0 0 abc"]
# Commands that end the run, wait for windows, or take the next lines as their own.
SKIPPED = {"exit", "quit", "lua", "python", "wincom", "prompt", "nap", "panic", "shm", "osc", "notify"}
PROMPT = "Skeinora> "


def run(binary, lines, timeout=8):
    with tempfile.TemporaryDirectory() as folder:
        home = os.path.join(folder, "home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home, SKEINORA_HOME=os.path.join(TOP, "resources"))
        env.pop("DISPLAY", None)
        try:
            p = subprocess.run([binary, "-nographics"], input="\n".join(lines) + "\n", capture_output=True,
                               text=True, errors="replace", cwd=folder, env=env, timeout=timeout)
            return p.stdout.replace(PROMPT, "")
        except subprocess.TimeoutExpired:
            return None


def commands(binary):
    out = run(binary, ["help"])
    names = []
    taking = False
    for line in out.splitlines():
        if re.match(r"The \d+ commands:", line):
            taking = True
            continue
        if taking:
            if not line.startswith(" "):
                break
            names += line.split()
    return [n for n in names if n not in SKIPPED and n != "?"]


def between(out, first, second):
    a = out.find(first)
    b = out.find(second, a + 1)
    return out[a + len(first):b].strip("\n") if a >= 0 and b > a else None


def sweep_one(binary, baseline, command, args):
    line = f"{command} {args}"
    out = run(binary, ["torus 2 3", "echo @@before", line, "echo @@after", "info", "echo @@end"])
    if out is None:
        return (line, "no end in 8 s", "")
    said = between(out, "@@before", "@@after")
    info = between(out, "@@after", "@@end")
    if said is None or info is None:
        return (line, "the run ended", (out or "")[-200:])
    changed = info != baseline
    complained = "***" in said
    if not said.strip():
        return (line, "silent, link changed" if changed else "silent", "")
    if changed and not complained:
        return (line, "link changed without a complaint", said.strip().splitlines()[0][:120])
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--only", default="")
    ap.add_argument("--args", default="|".join(DEFAULT_ARGS))
    ap.add_argument("--jobs", type=int, default=8)
    o = ap.parse_args()
    binary = os.path.join(os.path.abspath(o.build), "skeinora")
    baseline = between(run(binary, ["torus 2 3", "echo @@after", "info", "echo @@end"]), "@@after", "@@end")
    names = o.only.split(",") if o.only else commands(binary)
    forms = o.args.split("|")
    found = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=o.jobs) as pool:
        jobs = [pool.submit(sweep_one, binary, baseline, n, f) for n in names for f in forms]
        for j in jobs:
            r = j.result()
            if r:
                found.append(r)
    for line, what, said in found:
        print(f"{line:40} {what}{(': ' + said) if said else ''}")
    print(f"{len(found)} lines of {len(names) * len(forms)} to look at", file=sys.stderr)


if __name__ == "__main__":
    main()
