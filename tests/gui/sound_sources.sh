#!/usr/bin/env bash
# Positional sound through the real start-up and main loop: the demonstration script of the
# resources puts four looping samples on beads of a trefoil, the knot relaxes, and OpenAL
# Soft's wave driver (standing in for a sound card) leaves a file that must not be silent.
# usage: sound_sources.sh SKEINORA RESOURCES WAVE_LEVEL_PY
set -u
source "$(dirname "$0")/gui_script.sh"
level_py=$3
printf '[general]\ndrivers = wave\n[wave]\nfile = %s/heard.wav\n' "$work" >alsoft.conf
export ALSOFT_CONF=$work/alsoft.conf
cat >case.sks <<'SKS'
alias heard "echo TF oal is on"
alias unheard "echo TF oal is off"
alias moved "echo TF moving"
alias still "echo TF still"
torus 2 3
oal demo
tfunction 0.6 "if oal then heard else unheard"
tfunction 0.8 go
tfunction 2.5 "oal source 0 wav sound/hum attach bead 5 on"
tfunction 3.0 "if iteration > 0 then moved else still"
tfunction 3.5 "exit f"
SKS
timeout 60 "$exe" -log -start "<case.sks" >out 2>err
status=$?
check "exit status 0" test "$status" -eq 0
check "sources ride on beads" grep -q '^source 3 attached to bead 75 turned on' SKput.log
check "a source on bead 5" grep -q '^source 0 attached to bead 5 turned on' SKput.log
check "if oal holds" grep -q '^TF oal is on' SKput.log
check "the knot relaxed" grep -q '^TF moving' SKput.log
level=$(python3 "$level_py" heard.wav 2>&1)
check "the wave driver's file is not silent ($level)" python3 -c "import sys; sys.exit(0 if float('$level'.split()[0]) > 0.01 else 1)"
if [ "$failed" -ne 0 ]; then
  echo "--- standard output"; cat out
  echo "--- standard error"; cat err
  echo "--- SKput.log"; cat SKput.log
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
