#!/usr/bin/env bash
# EPS files of torus knots written headless by every string and patch mode and with the
# decorations, each rendered by Ghostscript, which must accept it without an error.
# usage: ghostscript_eps.sh SKEINORA RESOURCES TESTDIR
set -u
exe=$1 resources=$2 testdir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir home
cp "$testdir/torus.lua" .
{
  echo 'lua run torus.lua 2 3 90'
  echo 'lua run torus.lua 3 5 150 3.5'
  echo 'rotate 10 0 30'
  for m in 40 41 42 43 44 45; do echo "psmode = $m"; echo "psout string$m"; done
  echo 'ncurve = 2'
  echo 'nsegments = 8'
  for m in 0 1 2 3 4 10 11 13; do echo "psmode = $m"; echo "psout tube$m"; done
  echo 'psmode = 3'
  echo 'pshollow = 0.5'
  echo 'psout hollow'
  echo 'pshollow = 0'
  echo 'psmode = 0'
  echo 'psout text - "K"'
  echo 'psmode = 40'
  echo 'pszinfo = 1'
  echo 'psxing = 2'
  echo 'psop fancy draw 31'
  echo 'psop fancy bbox 0.9 0.9 1'
  echo 'psop name'
  echo 'psop pagesize a4'
  echo 'psop bbox smallest'
  echo 'psout fancy'
  echo 'psop fancy draw 1'
  echo 'psxing = 1'
  echo 'psop format "%8.3e"'
  echo 'psop bbox fullpage'
  echo 'psout formats'
  echo 'psmode = 1'
  echo 'psxing = 2'
  echo 'psout xingtube'
} >script.sks
SKEINORA_HOME=$resources HOME=$work/home "$exe" -nographics <script.sks >out.txt 2>err.txt
status=$?
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAIL: skeinora exited with $status"; cat out.txt err.txt; exit 1
fi
expected="string40 string41 string42 string43 string44 string45 tube0 tube1 tube2 tube3 tube4 tube10 tube11 tube13 hollow text fancy formats xingtube"
for name in $expected; do
  file=$name.eps
  if [ ! -s "$file" ]; then
    echo "FAIL: $file was not written"; failed=$((failed + 1)); continue
  fi
  if ! gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage -dEPSCrop "$file" >gs.out 2>&1; then
    echo "FAIL: Ghostscript refuses $file:"; cat gs.out; failed=$((failed + 1)); continue
  fi
  if [ -s gs.out ]; then
    echo "FAIL: Ghostscript complains about $file:"; cat gs.out; failed=$((failed + 1))
  fi
done
if grep -v 'Note: this psoption' out.txt | grep -q '\*\*\*'; then
  echo "FAIL: complaints while writing:"; grep '\*\*\*' out.txt; failed=$((failed + 1))
fi
# The files written with crossings carry them (the prolog draws them, formats keeps them silent).
for name in fancy formats xingtube; do
  if ! grep -q ' crossing  % crossing ' "$name.eps"; then
    echo "FAIL: $name.eps has no crossing marks"; failed=$((failed + 1))
  fi
done
# The drawing covers the page: a rendered file is not blank.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r20 -dEPSCrop -sOutputFile=string40.png string40.eps
if ! gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox string40.eps 2>&1 | grep -q '%%BoundingBox: [0-9]'; then
  echo "FAIL: string40.eps draws nothing"; failed=$((failed + 1))
fi
echo "$(echo $expected | wc -w) files, $failed failed"
[ "$failed" -eq 0 ]
