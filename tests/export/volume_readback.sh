#!/usr/bin/env bash
# MRC volumes written headless and opened by python3-mrcfile: the default cube of 200 voxels
# a side (1024 + 200^3 bytes), valid as an MRC2014 file but for the header's fixed statistics
# (amin 0, amax 126, amean 54 describe the tube, not the background), voxels of -128 and 126
# only, the labels; a value of -max 200 is stored as -56. And our PPM-to-PNG converter of the
# lximgout script: a PPM with a comment line read and written as a PNG, scaled to a height.
# usage: volume_readback.sh SKEINORA TOOLSDIR
set -u
# The Debian interpreter, which has the python3-mrcfile package.
py=/usr/bin/python3
exe=$1 tools=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir home
fail() { echo "FAIL: $*"; exit 1; }
run() { SKEINORA_HOME="$work/home" "$exe" -nographics > "$1.log" 2>&1 || fail "skeinora exited with $? ($1)"; }

printf 'torus 2 3 60\nmrcout\nmrcout -max 200\nmrcout -size 30\nmrcout minus\n' | run volumes
grep -q "MRC data of size 200x200x200 written to file \`knot.mrc'" volumes.log || { cat volumes.log; fail "report"; }
[ "$(stat -c %s knot.mrc)" = 8001024 ] || fail "knot.mrc is $(stat -c %s knot.mrc) bytes"
"$py" - <<'PY' || fail "mrcfile read-back"
import io, sys, warnings
import mrcfile
warnings.simplefilter("error")
log = io.StringIO()
valid = mrcfile.validate("knot.mrc", print_file=log)
problems = [l for l in log.getvalue().splitlines()[1:] if l.strip()]
# The header's statistics are fixed values of the format's users, not the data's.
others = [p for p in problems if not p.startswith("Data statistics appear to be inaccurate: m")]
if others:
    sys.exit("validation: %s" % others)
with mrcfile.open("knot.mrc") as m:
    d = m.data
    assert d.shape == (200, 200, 200) and d.dtype.name == "int8", (d.shape, d.dtype)
    values = set(int(v) for v in __import__("numpy").unique(d))
    assert values == {-128, 126}, values
    assert float(m.header.dmin) == 0 and float(m.header.dmax) == 126 and float(m.header.dmean) == 54
    assert abs(float(m.header.rms) - float(d.std())) < 0.01 * float(d.std())
    assert m.header.label[0].rstrip(b" ").rstrip(b"\0") == b"Filename: knot.mrc", m.header.label[0]
    assert m.header.label[1].startswith(b"Creator: Skeinora ")
    assert m.voxel_size.x == 23.0, m.voxel_size
with mrcfile.open("minus.mrc") as m:
    assert m.data.shape == (30, 30, 30)
    assert int(m.data.max()) == -56 and int(m.data.min()) == -128
PY

# The converter: a 4 x 2 PPM (with a comment line) to PNG, and scaled to 1 row.
printf 'P6\n# a comment\n4 2\n255\n' > in.ppm
printf '\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x10\x20\x30\x40\x50\x60\x70\x80\x90' >> in.ppm
"$tools/SK-ppm2png" in.ppm out.png || fail "SK-ppm2png"
"$tools/SK-ppm2png" in.ppm half.png 1 || fail "SK-ppm2png with a height"
"$tools/SK-ppm2png" missing.ppm x.png 2>/dev/null && fail "a missing PPM converted"
[ -e x.png ] && fail "a failed conversion left a file"
"$py" - <<'PY' || fail "PNG read-back"
import zlib, struct
def png(path):
    b = open(path, "rb").read()
    assert b[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, head = 8, b"", None
    while at < len(b):
        n, kind = struct.unpack(">I4s", b[at:at + 8]); body = b[at + 8:at + 8 + n]
        assert zlib.crc32(kind + body) == struct.unpack(">I", b[at + 8 + n:at + 12 + n])[0]
        if kind == b"IHDR": head = struct.unpack(">IIBBBBB", body)
        if kind == b"IDAT": idat += body
        at += 12 + n
    w, h, depth, colour = head[:4]
    assert depth == 8 and colour == 2, head
    raw, rows, prev = zlib.decompress(idat), [], bytearray(3 * w)
    for y in range(h):
        f, line = raw[y * (3 * w + 1)], bytearray(raw[y * (3 * w + 1) + 1:(y + 1) * (3 * w + 1)])
        for i in range(len(line)):
            a = line[i - 3] if i >= 3 else 0; u = prev[i]; c = prev[i - 3] if i >= 3 else 0
            p = a + u - c; pa, pb, pc = abs(p - a), abs(p - u), abs(p - c)
            pred = [0, a, u, (a + u) // 2, a if pa <= pb and pa <= pc else (u if pb <= pc else c)][f]
            line[i] = (line[i] + pred) & 255
        rows.append(bytes(line)); prev = line
    return w, h, rows
w, h, rows = png("out.png")
assert (w, h) == (4, 2)
assert rows[0] == bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
assert rows[1] == bytes([0, 0, 0, 16, 32, 48, 64, 80, 96, 112, 128, 144])
w, h, rows = png("half.png")
assert (w, h) == (2, 1), (w, h)
# Each new pixel the mean of the 2 x 2 block it covers.
assert rows[0] == bytes([(255 + 0 + 0 + 16) // 4, (0 + 255 + 0 + 32) // 4, (0 + 0 + 0 + 48) // 4,
                         (0 + 255 + 64 + 112) // 4, (0 + 255 + 80 + 128) // 4, (255 + 255 + 96 + 144) // 4]), rows[0]
PY
echo "volume read-back: all checks passed"
