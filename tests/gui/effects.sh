#!/usr/bin/env bash
# The display effects through the real start-up with graphics ("-log" keeps what the Command
# Window shows): the magnetic field-line trace file of one frame, read back for the step on the
# axis of a regular hexagon; wavefront rings captured from the view, larger the older they are;
# blocks made, saved in the knot file, and brought back by a load.
# Usage: effects.sh SKEINORA RESOURCES
set -u
source "$(dirname "$0")/gui_script.sh"
export SKEINORA_TEST_FIXTURES=1
cat >case.sks <<'CASE'
testlink ring 6 2
mode l
mode +F
field type magnetic tracer grid ncells 2 npoints 1 gsize 1
Debug = 8888
display
display
field
mode l
mode +w
wave nwaves 100
wave colour cyan
wave c 20
display
display
display
display
display
imgout rings.ppm
block create tower at 1 2 3 size 2 2 4
block colour red
block create b2 at -2 0 0
save blocks.k
block init
block
load blocks.k
block
wave nsegments 2
display
wave info
dla seed 1 2 3
field type standardmap npoints 5
reset
dla info
field
wave info
exit f
CASE
LIBGL_ALWAYS_SOFTWARE=1 timeout 120 "$exe" -log -start "<case.sks" >out 2>err
status=$?
log=SKput.log
check "exit status 0" test "$status" -eq 0
check "one frame wrote the trace file" test "$(grep -c '^opening file for saving!$' $log)" -eq 1
check "the trace file in place, no temporary beside it" test "$(ls -a | grep -c '^f')" -eq 1
# Nine seeds, two strips each: the centre seed is the fifth; its first step runs along the
# axis by step x 2N tan(pi/N) / R = 0.02 x 12 tan(30 deg) / 2.
check "nine forward and nine backward strips" test "$(grep -c '^$' f)" -eq 18
check "the step on the hexagon's axis" bash -c "sed -n '26p' f | grep -qx '0.000000 0.000000 0.069282'"
check "counted by the magnetic tracer" grep -q '^18 points drawn in 9 field lines$' $log
check "rings drawn in cyan, the older larger" python3 - rings.ppm <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, i = [], 0
while len(fields) < 4:
    while data[i:i + 1].isspace():
        i += 1
    j = i
    while not data[j:j + 1].isspace():
        j += 1
    fields.append(data[i:j])
    i = j
w, h = int(fields[1]), int(fields[2])
px = data[i + 1:]
cyan = [(k % w, k // w) for k in range(w * h) if px[3 * k] < 60 and px[3 * k + 1] > 150 and px[3 * k + 2] > 150]
if not cyan:
    sys.exit("no cyan pixel")
# Bead 0 lies on the right of the hexagon and got the first (oldest) ring; bead 3 on the left
# got the fourth.
xs = sorted(x for x, _ in cyan)
right = [x for x in xs if x > w / 2 + 30]
left = [x for x in xs if x < w / 2 - 30]
if not right or not left or max(right) - min(right) <= max(left) - min(left):
    sys.exit("the oldest ring is not the largest")
PY
check "blocks listed after the load" grep -q '^b2 at (-2.00, 0.00, 0.00) size 1.00 x 1.00 x 1.00 colour (1.00, 0.00, 0.00)$' $log
check "the load brought the tower back" test "$(grep -c '^added `tower' $log)" -eq 2
check "one BLOK section per block" test "$(grep -a -o BLOK blocks.k | wc -l)" -eq 2
check "an outline of two segments reported at the next frame" grep -q "hilarious choice of 2 for number of segments is being ignored" $log
check "and replaced by 102" grep -q '^wavefront nsegments 102 90.000000$' $log
check "reset clears the aggregate" grep -q '^0 segment, 0 point, 0.000000 radius$' $log
check "reset puts the field lines back" test "$(grep -c "^Current field type is \`lorenz', traced using the \`beads' method.$" $log)" -eq 1
if [ "$failed" -ne 0 ]; then
  echo "--- standard error"; cat err
  echo "--- SKput.log"; cat $log
fi
echo "$passed passed, $failed failed"
test "$failed" -eq 0
