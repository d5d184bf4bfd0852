#!/usr/bin/env bash
# Surface and volume files written headless, read back by real readers: every StL through
# the mesh check (closed, oriented, one tube per component, the volume's sign by the vertex
# ordering and its growth by the cube of the scale) and admesh; the DXF files loaded by ezdxf
# with the entity counts the writer announced; the OBJ meshes by our OBJ check (closed,
# consistently oriented tubes of the expected counts; open and broken surfaces); the JVX
# documents by xmllint and an XML parser counting the points and faces of every geometry;
# the voxel slices byte by byte.
# usage: surface_readback.sh SKEINORA TESTDIR
set -u
# The Debian interpreter, which has the python3-ezdxf package.
py=/usr/bin/python3
exe=$1 testdir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir home
cp "$testdir/torus.lua" .
fail() { echo "FAIL: $*"; exit 1; }
run() { SKEINORA_HOME="$work/home" "$exe" -nographics > "$1.log" 2>&1 || fail "skeinora exited with $? ($1)"; }
check() { "$py" "$testdir/mesh_check.py" "$@" || fail "mesh check of $1"; }
objcheck() { "$py" "$testdir/obj_check.py" "$@" || fail "OBJ check of $1"; }

{
  echo 'lua run torus.lua 2 3 60'
  echo 'stlout one'
  echo 'stlout one2 2'
  echo 'stlout one_m 1 0.8'
  echo 'stlout ordering cw'
  echo 'stlout cw 1 0.5'
  echo 'stlout ordering ccw'
  echo 'stlout flavour binary'
  echo 'stlout bin'
  echo 'stlout flavour colour'
  echo 'stlout col'
  echo 'pfdxf face'
  echo 'pgdxf poly'
} | run single
grep -q "(4320 facets) written to file \`one.stl'" single.log || fail "facet count message"
v1=$(check one.stl 1 + | awk '{print $4}')
check one2.stl 1 + "$("$py" -c "print($v1 * 8)")" > /dev/null
check one_m.stl 1 + "$v1" > /dev/null
check cw.stl 1 - "$("$py" -c "print(-$v1)")" > /dev/null
check bin.stl 1 + "$v1" > /dev/null
check col.stl 1 + "$v1" > /dev/null
"$py" - <<'PY' || fail "StL attributes"
import struct
for name, want in (("bin.stl", 0), ("col.stl", 0x8000)):
    data = open(name, "rb").read()
    (n,) = struct.unpack_from("<I", data, 80)
    marks = {struct.unpack_from("<H", data, 84 + 50 * k + 48)[0] & 0x8000 for k in range(n)}
    assert marks == {want}, (name, marks)
    assert data[:19] == b"Created by Skeinora" and data[79] == 12, name
PY
for f in one.stl bin.stl col.stl; do
  admesh "$f" > "$f.admesh" 2>&1 || fail "admesh on $f"
  grep -Eq "Number of parts +: +1 " "$f.admesh" || fail "admesh parts of $f"
  for k in 1 2 3; do
    grep -Eq "Facets with $k disconnected edges? +: +0 " "$f.admesh" || fail "admesh: disconnected facets in $f"
  done
done

# Two components of 50 beads each: one part each, 7200 facets in the message and the file.
{
  echo 'lua run torus.lua 2 3 50'
  echo 'lua run torus.lua 2 3 50 7'
  echo 'nsegments = 12'
  echo 'ncurve = 3'
  echo 'stlout flavour binary'
  echo 'stlout two'
  echo 'pfdxf two'
} | run double
grep -q "(7200 facets) written" double.log || fail "7200 facets"
check two.stl 2 + | grep -q "^facets 7200 " || fail "7200 facets in the file"

"$py" - <<'PY' || fail "DXF read back"
import re
import ezdxf
for name, log, kind, note in (("face.dxf", "single.log", "3DFACE", "Number of faces is (\\d+)"),
                              ("poly.dxf", "single.log", "POLYLINE", "Number of polylines is (\\d+)"),
                              ("two.dxf", "double.log", "3DFACE", "Number of faces is (\\d+)")):
    doc = ezdxf.readfile(name)
    entities = list(doc.modelspace())
    announced = int(re.search(note, open(log).read()).group(1))
    assert len(entities) == announced, (name, len(entities), announced)
    assert all(e.dxftype() == kind for e in entities), name
    if kind == "POLYLINE":
        assert all(e.is_3d_polyline and len(e.vertices) == 5 for e in entities), name
PY
# A closed knot of 60 beads: 60 x 3 x 12 vertices and as many quads, shared, with or without
# normals; the broken surface has four vertices of its own per quad.
{
  echo 'torus 2 3 60'
  echo 'objout one'
  echo 'objout normals onen'
  echo 'draw broken'
  echo 'objout br'
  echo 'draw normal'
  echo 'open 0'
  echo 'objout op'
} | run objknot
objcheck one.obj 2160 2160 | grep -q "shared 2160$" || fail "one.obj shares its vertices"
objcheck onen.obj 2160 2160 > /dev/null
[ "$(grep -c '^vn ' onen.obj)" = 2160 ] || fail "a normal per vertex"
grep -Eq '^f ([0-9]+)//\1 ([0-9]+)//\2 ([0-9]+)//\3 ([0-9]+)//\4$' onen.obj || fail "faces a//a"
objcheck br.obj broken 8640 2160 > /dev/null
objcheck op.obj open > /dev/null

# A three-component link: three files of its three tubes; where one cannot be written the
# export stops there and the link keeps its three components.
mkdir kn01.obj
{
  echo 'torus 3 3 30'
  echo 'objout lk'
  echo 'objout kn'
  echo 'info'
} | run link
for f in lk00.obj lk01.obj lk02.obj kn00.obj; do objcheck "$f" 360 360 > /dev/null; done
[ ! -e kn02.obj ] || fail "the export goes on past a file it could not write"
grep -q "3 components, 30 beads" link.log || fail "the link keeps its components"
grep -q "^g knot00$" lk00.obj && grep -q "^g knot02$" lk02.obj || fail "group lines of the running counter"

# JVX: tubes and beads (right after an OBJ export with normals), then cylinders only with
# another DTD address; every document well-formed.
{
  echo 'torus 2 3 20'
  echo 'objout normals before'
  echo 'mode sb'
  echo 'jvxout a&b'
  echo 'mode c'
  echo 'jvxout -dtd file:///usr/share/jvx/a&b.dtd'
  echo 'jvxout cyl'
} | run jvx
for f in 'a&b.jvx' cyl.jvx; do xmllint --noout "$f" || fail "xmllint on $f"; done
grep -qx '<!DOCTYPE jvx-model SYSTEM "http://www.javaview.de/rsrc/jvx.dtd">' 'a&b.jvx' || fail "default DTD address"
grep -qx '<!DOCTYPE jvx-model SYSTEM "file:///usr/share/jvx/a&amp;b.dtd">' cyl.jvx || fail "DTD address setting"
grep -q '^vn ' before.obj && ! grep -q 'vn ' 'a&b.jvx' || fail "no normals in JVX after an OBJ export with them"
"$py" - <<'PY' || fail "JVX read back"
import xml.etree.ElementTree as ET
def geometries(name):
    root = ET.parse(name).getroot()
    out = []
    for g in root.iter("geometry"):
        points = g.find("pointSet/points")
        faces = g.find("faceSet/faces")
        out.append((g.get("name"), int(points.get("num")), len(points.findall("p")),
                    int(faces.get("num")), [[int(x) for x in f.text.split()] for f in faces.findall("f")]))
    return root, out
root, gs = geometries("a&b.jvx")
assert root.find("title").text == "a&b.jvx", root.find("title").text
tube, beads = gs[0], gs[1:]
assert tube[0] == "Component #0", tube[0]
e = 20 * 3 * 12
assert tube[1] == tube[2] == e + 1 and tube[3] == len(tube[4]) == e, tube[:4]
assert {i for f in tube[4] for i in f} == set(range(1, e + 1)), "faces address points 1 .. E"
assert [g[0] for g in beads] == [f"Bead #{b}" for b in range(20)]
assert all(g[1] == g[2] == 12 and g[3] == len(g[4]) == 20 for g in beads)
root, gs = geometries("cyl.jvx")
assert [g[0] for g in gs] == [f"Cylinder #{i}" for i in range(20)], [g[0] for g in gs]
for name, num, count, fnum, faces in gs:
    assert num == count and num % 12 == 0 and fnum == len(faces) == 12 * (num // 12 - 1), (name, num, fnum)
    assert all(0 <= i < num for f in faces for i in f), name
PY

# Voxels: a ring of radius 3 in the plane z = 0 on a grid of 110.
cat > ring.lua <<'LUA'
local points = {}
for k = 0, 59 do
  local t = 2 * math.pi * k / 60
  points[#points + 1] = {x = 3 * math.cos(t), y = 3 * math.sin(t), z = 0}
end
addComponentSK(points)
LUA
mkdir pot
{
  echo 'lua run ring.lua'
  echo 'voxel 110 3 1'
} | run voxel
(cd pot && { echo 'lua run ../ring.lua'; echo 'ovoxel 20 1 scale'; } | SKEINORA_HOME="$work/home" "$exe" -nographics > ../pot.log 2>&1) ||
  fail "ovoxel run"
"$py" - <<'PY' || fail "voxel slices"
import os
assert open("mydim").read() == "110 110 110\n"
for k in range(1, 111):
    assert os.path.getsize(str(k)) == 12100, k
assert not os.path.exists("111")
n = 110
mid = open("56", "rb").read()  # z index 55: the plane of the ring
assert mid[55 * n + 85] == 255, "the voxel of bead (3, 0, 0)"
assert mid[55 * n + 55] == 0, "the hole of the ring"
assert set(mid) == {0, 255}
slices = [open(f"pot/{k}", "rb").read() for k in range(1, 21)]
assert all(len(s) == 400 for s in slices)
top = max(max(s) for s in slices)
assert top in (254, 255), top
PY
echo "surface files read back"
