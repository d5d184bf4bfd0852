#!/usr/bin/env bash
# The synthesiser rendered into a file (no sound card needed): after "play init" and a note
# the file is a WAVE file that Python's wave module reads, and it is not silent. Without the
# sound font MIDI stays closed and says so.
# usage: midi_file.sh SKEINORA RESOURCES
set -u
exe=$1
export SKEINORA_HOME=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export HOME=$work
failed=0
printf 'play init\nplay c4\n' | SKEINORA_MIDI_FILE=midi.wav "$exe" -nographics >out 2>err
python3 - <<'PY' || failed=1
import array, sys, wave
w = wave.open("midi.wav")
assert w.getsampwidth() == 2 and w.getframerate() == 44100, w.getparams()
samples = array.array("h", w.readframes(w.getnframes()))
peak = max(abs(s) for s in samples)
print("frames", w.getnframes(), "peak", peak)
sys.exit(0 if peak > 300 else 1)
PY
printf 'play init\nplay c4\nplay p\n' | SKEINORA_MIDI_FILE=none.wav SKEINORA_SOUNDFONT=/nonexistent.sf2 "$exe" -nographics >out2 2>&1
grep -q "can't load the sound font \`/nonexistent.sf2', MIDI stays closed" out2 || { echo "FAIL: no complaint"; cat out2; failed=1; }
[ ! -e none.wav ] || { echo "FAIL: a file without a synthesiser"; failed=1; }
[ "$failed" -eq 0 ] && echo "passed"
exit "$failed"
