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
  echo 'psM = 1'; echo 'psN = 1'; echo 'psout pixel'; echo 'psM = 4'; echo 'psN = 4'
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
  echo 'psxing = 0'
  echo 'psop format "%.2f"'
  echo 'psop bbox square'
  echo 'psop pagesize letter'
  echo 'psop name'
  echo 'psop fancy draw 1'
  # patch modes 5, 30 and an idea
  echo 'pspattern set'
  echo 'psmode = 5'; echo 'psout tube5'
  echo 'psmode = 30'; echo 'psop texture wood.pgm'; echo 'psout tube30'
  # images of no pixels: empty tiles and empty triangle images
  echo 'psM = 0'; echo 'psout empty30'; echo 'psM = 4'
  echo 'psmode = 0'; echo 'psN = 0'; echo 'psout empty0'; echo 'psN = 4'
  echo 'psmode = 103'; echo 'psout idea3'
  echo 'psmode = 1'
  # clip, eoclip and frame
  echo 'psop clip circle 0.5'; echo 'psout clipcircle'
  echo 'psop clip off'; echo 'psop eoclip path'; echo 'psop frame sphere'; echo 'psop frame colour red'
  echo 'psop frame linewidth 0.1'; echo 'psout eoclipframe'
  echo 'psop eoclip off'; echo 'psop frame path'; echo 'psop clip sphere 0.5'
  echo 'testtangles 1 0 0 0.5 3 0 0.7 -3 0'
  echo 'psop tholders on'; echo 'psop tholders fillcolour red nonsense'; echo 'psop tholders dash 0.2 0'
  echo 'psout holders'
  echo 'psop tholders off'; echo 'psop clip off'; echo 'psop frame off'
  # the older writer
  echo 'psold = 1'; echo 'psout old1'
  echo 'psxing = 1'; echo 'psmode = 40'; echo 'psout old40'
  echo 'psmode = 42'; echo 'psout old42'
  echo 'psmode = 1'; echo 'psxing = 0'; echo 'pssort = 0'; echo 'psout oldunsorted'
  echo 'pssort = 1'; echo 'psold = 0'
  echo 'psout y broken'
  echo 'psold = 0'
  # beads and cylinders, each mix
  echo 'mode bc'; echo 'psout bc'
  echo 'mode b'; echo 'psout beads'
  echo 'mode c'; echo 'ccmode = 4'; echo 'psout cyls'
  echo 'ccmode = 2'; echo 'mode s'
  echo 'pdfout k'
  echo "pdfout \"it's;odd%d\""
} >script.sks
python3 -c "
import sys
w, h = 16, 8
sys.stdout.buffer.write(b'P5\n# test\n%d %d\n255\n' % (w, h) + bytes((x * 16 + y * 3) % 256 for y in range(h) for x in range(w)))" >wood.pgm
SKEINORA_TEST_FIXTURES=1 SKEINORA_HOME=$resources HOME=$work/home "$exe" -nographics <script.sks >out.txt 2>err.txt
status=$?
failed=0
if [ "$status" -ne 0 ]; then
  echo "FAIL: skeinora exited with $status"; cat out.txt err.txt; exit 1
fi
expected="string40 string41 string42 string43 string44 string45 tube0 tube1 tube2 tube3 tube4 tube10 tube11 tube13 hollow text pixel fancy formats xingtube tube5 tube30 empty30 empty0 idea3 clipcircle eoclipframe holders old1 old40 old42 oldunsorted y bc beads cyls"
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
if grep -v 'Note: this psoption' out.txt | grep -v 'Not implemented yet, filling' | grep -v 'NOT sorting' | grep -q '\*\*\*'; then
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
check() {  # check NAME DESCRIPTION COMMAND...
  local name=$1 what=$2; shift 2
  if ! "$@"; then echo "FAIL: $name: $what"; failed=$((failed + 1)); fi
}
check tube30 "texture tiles" grep -q '^{<[0-9a-f]*>}$' tube30.eps
check empty30 "empty tiles only" bash -c 'grep -q "^{<>}$" empty30.eps && ! grep -q "^{<[0-9a-f]" empty30.eps'
check empty0 "empty triangle images" grep -q '{<>}' empty0.eps
check idea3 "idea file copied" grep -q 'Alternate rendering idea 3' idea3.eps
check idea3 "mode 100 lines" grep -Eq '^[0-9.]+ [0-9.]+ .* Patch0( %.*)?$' idea3.eps
check holders "two filled discs" test "$(grep -c ' tholderFill$' holders.eps)" -eq 2
check holders "three outlines" test "$(grep -c ' tholder$' holders.eps)" -eq 3
check eoclipframe "frame in red" grep -q '1.000000 0.000000 0.000000 setrgbcolor' eoclipframe.eps
check old1 "no new-method line" bash -c '! grep -q "% new method" old1.eps && ! grep -q bbox_llx old1.eps'
check old1 "scale about 306 396" grep -q '^/psXoff' old1.eps
check old40 "crossings from the raw file" test "$(grep -c ' crossing  % crossing ' old40.eps)" -ge 3
check old40 "stringto pieces" grep -Eq '^([0-9.-]+ ){8}P0( %.*)?$' old40.eps
check old42 "three-point pieces" grep -Eq '^([0-9.-]+ ){6}P0( %.*)?$' old42.eps
check oldunsorted "depth markers first, in order" bash -c \
  'test "$(grep -m3 "^% z=" oldunsorted.eps | tr "\n" " ")" = "% z=-10 % z=-9 % z=-8 "'
check bc "beads and pieces" grep -Eq '^[0-9.]+ [0-9.]+ bd0( %.*)?$' bc.eps
check beads "beads only" bash -c '! grep -q " uc0" beads.eps'
check cyls "colour template per component" grep -q '^/ucCOMP\|^/uc0 ' cyls.eps
check k.pdf "PDF written" grep -q "PDF written to \`k.pdf'" out.txt
check k.pdf "PDF magic" bash -c 'head -c 5 k.pdf | grep -q "%PDF-"'
check odd "name with quote, semicolon, percent arrives intact" test -s "it's;odd%d.pdf"
if ! gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox k.pdf 2>&1 | grep -q '%%BoundingBox: [0-9]* [0-9]* [1-9]'; then
  echo "FAIL: k.pdf renders blank"; failed=$((failed + 1))
fi
# The clipped page: dark pixels only inside the clip circle. The circle is half the link's
# largest distance from the z axis about the origin; psXoff, psYoff and psScale map it.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -sOutputFile=clip.pgm clipcircle.eps
read -r sc xo yo <<<"$(awk '/^\/psScale/{s=$2} /^\/psXoff/{x=$2} /^\/psYoff/{y=$2} END{print s, x, y}' clipcircle.eps)"
radius=$(grep ' toPS .* psScale mul 0 360 arc' clipcircle.eps | head -1 | awk '{print $4}')
if ! python3 - clip.pgm "$sc" "$xo" "$yo" "$radius" <<'PY'
import sys
name, s, xo, yo, r = sys.argv[1], *map(float, sys.argv[2:])
data = open(name, 'rb').read()
lines, rest = [], data
while len(lines) < 3:
    line, rest = rest.split(b'\n', 1)
    if not line.startswith(b'#'): lines.append(line)
w, h = map(int, lines[1].split())
pix = rest
cx, cy, rr = xo, yo, s * r
inside = outside = 0
for y in range(h):
    for x in range(w):
        if pix[y * w + x] < 128:
            d = ((x + 0.5 - cx) ** 2 + (h - y - 0.5 - cy) ** 2) ** 0.5
            if d <= rr + 2: inside += 1
            else: outside += 1
sys.exit(0 if inside > 50 and outside == 0 else 1)
PY
then echo "FAIL: clipcircle.eps draws outside its clip circle"; failed=$((failed + 1)); fi
echo "$(echo $expected | wc -w) files, $failed failed"
[ "$failed" -eq 0 ]
