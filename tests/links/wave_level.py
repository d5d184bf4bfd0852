# Prints the largest sample magnitude (0..1) of a RIFF WAVE file: PCM or IEEE float, plain or
# extensible, any channel count. Used by the sound tests to tell a silent file from a sounding one.
import struct
import sys

with open(sys.argv[1], "rb") as f:
    data = f.read()
if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
    sys.exit("not a WAVE file")
pos, fmt, samples = 12, None, b""
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    if tag == b"fmt ":
        fmt = struct.unpack("<HHIIHH", body[:16])
        if fmt[0] == 0xFFFE:  # extensible: the real tag opens the sub-format GUID
            fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
    elif tag == b"data":
        samples = body
    pos += 8 + size + (size & 1)
if fmt is None:
    sys.exit("no fmt chunk")
tag, bits = fmt[0], fmt[5]
if tag == 3 and bits == 32:
    values = struct.unpack("<%df" % (len(samples) // 4), samples[: len(samples) // 4 * 4])
    level = max((abs(v) for v in values), default=0.0)
elif tag == 1 and bits == 16:
    values = struct.unpack("<%dh" % (len(samples) // 2), samples[: len(samples) // 2 * 2])
    level = max((abs(v) for v in values), default=0) / 32768.0
else:
    sys.exit("format %d with %d bits" % (tag, bits))
print("%.4f %d" % (level, len(samples)))
