#!/usr/bin/env bash
# The grid, patch, path and OBJ exports written headless and read back by real readers: ezdxf
# loads the DXF polygon meshes, the 3DFACEs and the path polyline; POV-Ray parses and renders a
# scene that includes the patches; the SDL text is counted; the OBJ meshes go through our
# manifold check.
# usage: nurbs_readback.sh SKEINORA RESOURCES TESTDIR
set -u
# The Debian interpreter, which has the python3-ezdxf package.
py=/usr/bin/python3
exe=$1 resources=$2 testdir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$testdir/torus.lua" .
cat > circle.lua <<'LUA'
-- A circle of radius R in the z = 0 plane, n beads: lua run circle.lua N R
local n, r = tonumber(arg[1]), tonumber(arg[2])
local points = {}
for k = 0, n - 1 do
  local t = 2 * math.pi * k / n
  points[#points + 1] = {x = r * math.cos(t), y = r * math.sin(t), z = 0}
end
addComponentSK(points)
LUA
fail() { echo "FAIL: $*"; exit 1; }
run() { SKEINORA_HOME="$resources" "$exe" -nographics > "$1.log" 2>&1 || fail "skeinora exited with $? ($1)"; }
objcheck() { "$py" "$testdir/obj_group_check.py" "$@" || fail "OBJ check of $1"; }

# A closed trefoil of 30 beads, 12 segments, 3 rings per bead.
{
  echo 'lua run torus.lua 2 3 30'
  echo 'nsegments = 12'
  echo 'ncurve = 3'
  echo 'dxf pipe'
  echo 'sdxf k 1 1'
  echo 'sdl torus P S'
  echo 'kpath p'
  echo 'kpath pn 0 ncur'
  echo 'kpath p13 13'
  echo 'pdxf curve'
  echo 'export closed'
  echo 'export -yup closed_y'
  echo 'open 0'
  echo 'export open'
  echo 'mode c'
  echo 'dxf faces'
} | run closed
grep -q "Data written to file \`pipe.dxf'" closed.log || fail "dxf message"
grep -q "Writing DXF 3DFACEs." closed.log || fail "3DFACE message"
[ "$(wc -l < p)" -eq 90 ] || fail "kpath: $(wc -l < p) points, expected one per band (90)"
[ "$(wc -l < pn)" -eq 30 ] || fail "kpath ncur: $(wc -l < pn) points, expected one per bead (30)"
"$py" - <<'PY' || fail "DXF read back"
import ezdxf
def mesh(name):
    entities = list(ezdxf.readfile(name).modelspace())
    assert len(entities) == 1 and entities[0].dxftype() == "POLYLINE", name
    e = entities[0]
    assert e.get_mode() == "AcDbPolygonMesh", (name, e.get_mode())
    return e, [v.dxf.location for v in e.vertices]
e, points = mesh("pipe.dxf")
assert (e.dxf.m_count, e.dxf.n_count, len(points)) == (90, 12, 1080), (e.dxf.m_count, e.dxf.n_count, len(points))
assert len(set(points)) == 1080, "every grid point is its own"
e, points = mesh("k.dxf")
assert (e.dxf.m_count, e.dxf.n_count, len(points)) == (91, 13, 91 * 13)
row = lambda m: points[13 * m:13 * m + 13]
assert row(90) == row(0), "row 90 repeats row 0"
assert all(row(m)[12] == row(m)[0] for m in range(91)), "column 12 repeats column 0"
assert row(89) != row(0)
curve = list(ezdxf.readfile("curve.dxf").modelspace())
assert len(curve) == 1 and curve[0].dxftype() == "POLYLINE" and curve[0].is_3d_polyline, curve
kpath = [tuple(float(x) for x in line.split()) for line in open("p")]
got = [tuple(v.dxf.location) for v in curve[0].vertices]
assert len(got) == len(kpath) == 90, (len(got), len(kpath))
assert all(max(abs(a - b) for a, b in zip(p, q)) < 1e-5 for p, q in zip(got, kpath)), "pdxf and kpath agree"
# A path is one column of the grid: position 0 (or 13 mod 12 = 1) around every ring.
grid = [tuple(v.dxf.location) for v in list(ezdxf.readfile("pipe.dxf").modelspace())[0].vertices]
def same(a, b):
    return len(a) == len(b) and all(max(abs(x - y) for x, y in zip(p, q)) < 1e-5 for p, q in zip(a, b))
def column(u):
    return [grid[u + 12 * m] for m in range(90)]
def path(name):
    return [tuple(float(x) for x in line.split()) for line in open(name)]
assert same(path("p"), column(0)), "kpath takes ring position 0 of every band"
assert same(path("pn"), column(0)[::3]), "kpath ncur takes every third band"
assert same(path("p13"), column(1)), "START 13 is ring position 1"
faces = list(ezdxf.readfile("faces.dxf").modelspace())
assert faces and all(f.dxftype() == "3DFACE" for f in faces), "cylinders give 3DFACEs"
PY
objcheck closed.obj "closed 12" > /dev/null
objcheck open.obj capped > /dev/null
"$py" - <<'PY' || fail "OBJ up axis"
def vertices(name):
    return [tuple(line.split()[1:4]) for line in open(name) if line.startswith("v ")]
z, y = vertices("closed.obj"), vertices("closed_y.obj")
assert len(z) == len(y) > 0
assert all(b == (a[1], a[2], a[0]) for a, b in zip(z, y)), "-yup writes y z x"
assert open("closed_y.obj").read().split("\n")[1] == "# up direction is y"
assert open("closed.obj").read().split("\n")[1] == "# up direction is z"
PY

# SDL: 17 U knots, 95 V knots, 15 rows of 93 vertices, row 12 repeating row 0, eight knot
# values to a line.
"$py" - <<'PY' || fail "SDL counts"
import re
text = open("torus.sdl").read()
assert text.startswith("patch P (\n"), text[:40]
assert "     shader = ( S ),\n" in text and "     uclosed = TRUE, vclosed = TRUE,\n" in text
def knots(word):
    block = re.search(word + r" = \((.*?)\),\n", text, re.S).group(1)
    lines = block.split("\n")
    assert all(l.startswith("               ") for l in lines[1:]), word
    assert [len(l.split(",")) - (1 if l.rstrip().endswith(",") else 0) for l in lines[:-1]] == [7] + [8] * (len(lines) - 2), word
    return [float(v) for v in block.replace("\n", " ").split(",")]
assert knots("uknots") == [float(i) for i in range(17)]
assert knots("vknots") == [float(i) for i in range(95)]
cvs = re.search(r"cvs = \(\n(.*)\n    \)\n\);  /\* End of patch P \*/\n", text, re.S).group(1)
rows = [re.findall(r"cv\(\( ([^)]*)\), ([^)]*)\)", r) for r in cvs.split("\n\n")]
assert len(rows) == 15 and all(len(r) == 93 for r in rows), (len(rows), {len(r) for r in rows})
assert rows[12] == rows[0] and rows[13] == rows[1] and rows[11] != rows[0]
assert all(r[90:] == r[:3] for r in rows), "every row wraps by three"
assert all(w == "1.000000" for r in rows for _, w in r)
PY

# POV-Ray: a closed knot of 20 beads (8 segments, 2 rings per bead) gives 320 patches, the
# same knot opened 280 with the gaps of the rings past its ends.
{
  echo 'lua run torus.lua 2 3 20'
  echo 'nsegments = 8'
  echo 'ncurve = 2'
  echo 'povray tube'
  echo 'open 0'
  echo 'povray ends'
} | run pov
"$py" - <<'PY' || fail "POV patches"
import re
for name, want in (("tube.pov", set(range(320))),
                   ("ends.pov", {u * 40 + v for u in range(8) for v in range(35)})):
    text = open(name).read()
    declared = [int(n) for n in re.findall(r"#declare knot(\d+) = bicubic_patch", text)]
    placed = [int(n) for n in re.findall(r"object \{knot(\d+) transform SK_transform\}", text)]
    assert set(declared) == want and len(declared) == len(want), (name, len(declared))
    assert placed == declared, name
    assert text.startswith("//#declare SK_transform = transform {scale <0.350000, 0.350000, 0.350000>}\n\n"), name
    assert text.count("\n#declare SK_transform") == 1 and text.index("\n#declare SK_transform") < text.index("knot0")
    assert text.count("<") == 16 * len(want) + 6, name
PY
cat > scene.pov <<'POV'
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0, 0, -6> look_at <0, 0, 0> }
background { color rgb 1 }
light_source { <-5, 5, -10> color rgb 1 }
#declare ksurf = texture { pigment { color rgb <0.8, 0.3, 0.2> } finish { phong 0.5 } }
#include "tube.pov"
POV
povray +Iscene.pov +Oscene.ppm +W160 +H120 -D -V +FP > povray.log 2>&1 || { cat povray.log; fail "povray rendering"; }
# The tube covers a good part of the white picture.
"$py" - <<'PY' || fail "povray image"
lines = open("scene.ppm", "rb").read().split(b"\n")
header = [l for l in lines[:8] if not l.startswith(b"#")][:3]
assert header == [b"P6", b"160 120", b"255"], header
pixels = open("scene.ppm", "rb").read()[-160 * 120 * 3:]
covered = sum(1 for k in range(0, len(pixels), 3) if pixels[k:k + 3] != b"\xff\xff\xff")
assert 0.05 < covered / (160 * 120) < 0.9, covered
PY

# OBJ: a second component's faces start past the first one's vertices; -size scales a link of
# radius 2.5 about its centroid to 10 units whatever the unit.
{
  echo 'lua run torus.lua 2 3 40'
  echo 'lua run torus.lua 2 3 40 7'
  echo 'open 1'
  echo 'export two'
  echo 'delete all'
  echo 'lua run circle.lua 40 2.5'
  echo 'export plain'
  echo 'export -size 10cm cm'
  echo 'export -size 10in in'
} | run obj
objcheck two.obj "closed 12" capped > /dev/null
cmp -s cm.obj in.obj || fail "the unit only names the size"
"$py" - <<'PY' || fail "OBJ size"
def vertices(name):
    return [tuple(float(x) for x in line.split()[1:4]) for line in open(name) if line.startswith("v ")]
plain, sized = vertices("plain.obj"), vertices("cm.obj")
assert len(plain) == len(sized) > 0
assert all(abs(2 * a - b) < 2e-6 for p, q in zip(plain, sized) for a, b in zip(p, q)), "scaled by 2"
PY
echo "grid, patch, path and OBJ files read back"
