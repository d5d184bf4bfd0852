#!/usr/bin/env bash
# StL and DXF files written headless, read back by real readers: every StL through the mesh
# check (closed, oriented, one tube per component, the volume's sign by the vertex ordering
# and its growth by the cube of the scale) and admesh; the DXF files loaded by ezdxf with the
# entity counts the writer announced.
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
echo "surface files read back"
