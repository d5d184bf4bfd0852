#!/usr/bin/env bash
# Scenery through the real start-up with graphics ("-log" keeps what the Command Window shows):
# a mesh read from the search path and shared by a second object, the listing, a saved scene
# read back and checked as closed manifolds, meshes made from the link, the crossing-number
# sphere at levels 0 and 4, a group object morphing, and the refusals of the command.
# Usage: scenery.sh SKEINORA RESOURCES CHECKER
set -u
checker=$3
source "$(dirname "$0")/gui_script.sh"
mkdir eobj
cat >eobj/cube.eobj <<'MESH'
# cube
8
-1 -1 -1
1 -1 -1
1 1 -1
-1 1 -1
-1 -1 1
1 -1 1
1 1 1
-1 1 1
c 1 0 0
f 0 3 2 1
f 4 5 6 7
c 0 1 0
f 0 1 5 4
f 2 3 7 6
c 0 0 1
f 1 2 6 5
f 0 4 7 3
MESH
printf '# bad\n3\n0 0 0\n1 0 0\n0 1 0\n\nf 0 1 2\n' >eobj/bad.eobj
cat >case.sks <<'CASE'
verbose=2
scenery on
scenery object eobj/cube
scenery object eobj/cube 3 0 0
scenery list
scenery save scene
torus 2 5
scenery object eobj/cube bead 10.5
scenery object eobj/cube arclength 0.5
scenery object eobj/cube 1 2 3 4
scenery object eobj/bad
scenery object .comp
scenery object .tube
scenery list
scenery acn level 0
scenery acn on
display
scenery acn level 4
display
scenery acn off
torus 2 2
scenery object .tube
group add g 2
scenery knot g 0 0 0
group g transform 0 10
display
scenery snsize 2
scenery snsize 4000
scenery bogus
scenery init
scenery s
scenery list
scenery save empty
exit f
CASE
LIBGL_ALWAYS_SOFTWARE=1 timeout 120 "$exe" -log -start "<case.sks" >out 2>err
status=$?
log=SKput.log
check "exit status 0" test "$status" -eq 0
check "the file read once for three objects" test "$(grep -c "^loading \`.*cube.eobj'" $log)" -eq 1
check "listing of the first object" grep -q '^#0, object: cube  loc 0.000000 0.000000 0.000000  scale 1.000000 1.000000 1.000000 1.000000  flags 0$' $log
check "listing of the second object" grep -q '^#1, object: cube  loc 3.000000 0.000000 0.000000 ' $log
check "two objects counted" grep -q '^2 scenery objects$' $log
check "a blank body line refused with its line number" grep -q "inappropriate character \`0' seen (line #4)" $log
check "two files read: the shared cube and the refused one" test "$(grep -c "^loading \`.*" $log)" -eq 2
check "a snapshot made" grep -q '^#0, textured quad: $' $log
check "saved scene read back as two closed cubes" bash -c "python3 '$checker' scene.eobj 2 | grep -q 'vertices 16 faces 12'"
check "no temporary file left" bash -c "! ls | grep -q 'scene.eobj.'"
check "bead 10.5 attaches at bead 10" grep -q '^#2, object: cube  loc .* flags 8$' $log
check "4-D object placed" grep -q '^#4, object: cube .* flags 1024$' $log
check "faces of the link" grep -q '^Current link installed as scenery object$' $log
check "tube of a one-component knot" test "$(grep -c '^Current link installed as scenery object$' $log)" -eq 2
check "seven objects counted" grep -q '^7 scenery objects$' $log
check "sphere level 0" grep -q '^Done!  (20 triangles' $log
check "sphere level 4" grep -q '^Done!  (5120 triangles' $log
check "tube refused for a link" grep -q 'only works for 1 components knots' $log
check "group captured" grep -q 'init_groups' $log
check "snapshot size refused as absurd" grep -q 'absurd value of 2 for snapshot viewport size' $log
check "snapshot size larger than the window refused first" grep -q 'must not be greater than minimum window dimensions (800)' $log
check "unknown option" grep -q "scenery: unknown option \`bogus'" $log
check "save with only a snapshot and a group object refused" grep -q 'nothing to save' $log
check "nothing written then" test ! -e empty.eobj
check "orderly exit" grep -q 'Exiting Skeinora' $log
if [ "$failed" -ne 0 ]; then
  echo "--- standard output"; cat out
  echo "--- standard error"; cat err
  echo "--- SKput.log"; cat $log
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
