#!/usr/bin/env bash
# The work a knot file's lines may cause, under the real start-up with graphics, as a user meets
# it: typed into the Command Window, `load` of a file whose lines are each allowed but together
# endless stops at its budget, and a file whose three lines would keep the program busy for weeks
# (a torus knot of 32,000 beads, three doublings to 256,000, then 9000 times `thickness`, which
# measures every pair of edges) comes back at once with the measure refused. After each the
# window answers the next typed line within seconds, and the view still draws.
# usage: untrusted_work.sh SKEINORA RESOURCES
set -u
source "$(dirname "$0")/gui_script.sh"

# Native knot files by hand: header, one component (a triangle), the COMM lines given, end.
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
knot_file() {
  local zero='\x00\x00\x00\x00' one='\x3f\x80\x00\x00' line
  printf 'Skeinora 1.0  \x0c\n'
  printf 'comp'
  printf 'LOCF'; be32 36
  printf "$zero$zero$zero$one$zero$zero$zero$one$zero"
  for line in "$@"; do printf 'COMM'; be32 ${#line}; printf '%s' "$line"; done
  printf 'endf\n\n\n\n'
}
# Each leaves a link the view draws in a moment (the sanitizers make drawing a large one slow):
# the first hides its 240,000 beads, the second ends with a small knot.
knot_file 'torus 2 3 30000' 'hide 0' '#3 duplicate all' '#9000 zero' 'echo never-runs' >busy.k
knot_file 'torus 2 3 32000' '#3 duplicate all' '#9000 thickness' 'torus 2 3 300' 'echo weeks-file-done' >weeks.k

start_with_console
logged() { grep -qF "$1" SKput.log 2>/dev/null; }
# Types a line into the Command Window and ends it.
type_line() {
  xdotool windowfocus --sync "$console"
  xdotool type --delay 15 "$1"
  xdotool key Return
}

type_line 'load busy.k'
type_line 'echo answered-after-busy'
check "the window answers the line typed after the busy file" wait_for 15 logged answered-after-busy
check "the busy file stops at its budget, said once" \
  [ "$(grep -c 'may use at most 2 seconds of the processor at a time' SKput.log)" = 1 ]
check "the busy file's lines after its budget are refused" [ "$(grep -c '^never-runs' SKput.log)" = 0 ]

type_line 'load weeks.k'
type_line 'echo answered-after-weeks'
check "the window answers the line typed after the weeks of work" wait_for 15 logged answered-after-weeks
check "the file's quadratic measure is refused by its size" \
  logged "secure mode: \`thickness' refused, from a file's data or in secure mode it takes links of at most 4000 beads (this one has 256000)"
check "the refusal repeated 9000 times is said once" [ "$(grep -c "\`thickness' refused" SKput.log)" = 1 ]
check "the file's lines after the refusal run" logged weeks-file-done

# The view draws the link the files left: its picture, drawn afresh, is more than background.
type_line 'imgout view.ppm'
wait_for 15 logged "image written to file \`view.ppm'"
# More than one colour among the pixels of a binary PPM (its header: P6, width, height, 255).
drawn() {
  python3 -c 'import sys
d = open(sys.argv[1], "rb").read().split(maxsplit=4)
w, h, px = int(d[1]), int(d[2]), d[4]
sys.exit(0 if len({px[k:k + 3] for k in range(0, 3 * w * h, 3)}) > 1 else 1)' view.ppm
}
check "the view draws the link" drawn
type_line 'exit force'
# A program that never answers is ended here, so that the test fails instead of waiting on it.
ended() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 15 ended || kill -9 "$pid"
wait "$pid"
status=$?
check "the program ends in order" [ "$status" = 0 ]
if [ "$failed" -ne 0 ]; then
  echo "---- log"
  cat SKput.log out err
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
