#!/usr/bin/env bash
# Runs a script on the display in DISPLAY (ctest wraps it in xvfb-run) with the real GLUT
# main loop, started by -start, and compares the lines it prints (prompts and start-up chatter filtered out) with the
# expected ones. Once the Command Window is open the output goes there, so the lines are
# read from the start-up log ("-log" writes SKput.log). Usage: run_gui_case.sh SKEINORA RESOURCES SCRIPT EXPECTED
set -euo pipefail
program=$1 resources=$2 script=$3 expected=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$script" "$work/case.sks"
cd "$work"
SKEINORA_HOME=$resources HOME=$work timeout 60 "$program" -log -start "<case.sks" >out.txt 2>err.txt || {
  echo "program failed"; cat out.txt err.txt; exit 1; }
grep -E "^TF |^frames shown |^iteration = |Number of beads|increase the limit|cancelled|ignoring|stuck|pending tfunc|Null command" SKput.log >got.txt || true
if ! diff -u "$expected" got.txt; then
  echo "---- full output"; cat out.txt SKput.log
  exit 1
fi
