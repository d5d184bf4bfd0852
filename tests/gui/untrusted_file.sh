#!/usr/bin/env bash
# A knot file's command lines under the real start-up with graphics: the file schedules a timed
# function that would start a program, defines an alias and a key binding that would save, and
# colours its link. The run waits past every scheduled time, the user's own script then calls
# the alias, and afterwards nothing was written, no program ran, and the link and its colour
# loaded. Fake programs first on PATH record any start. A second run starts in secure mode from a
# folder whose start-up scripts would write and start programs. Usage: untrusted_file.sh SKEINORA RESOURCES
set -euo pipefail
program=$1 resources=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/work" "$root/bin"
log=$root/programs.log
for p in sh bash touch xdg-open open espeak-ng lua python3 env editor; do
  printf '#!/bin/sh\necho "$0 $*" >> %s\n' "$log" >"$root/bin/$p"
  chmod +x "$root/bin/$p"
done
cd "$root/work"

# A native knot file by hand: header, one component (a triangle), COMM sections, end.
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
comm() { printf 'COMM'; be32 ${#1}; printf '%s' "$1"; }
{
  printf 'Skeinora 1.0  \x0c\n'
  printf 'comp'
  printf 'LOCF'; be32 36
  zero='\x00\x00\x00\x00' one='\x3f\x80\x00\x00'
  printf "$zero$zero$zero$one$zero$zero$zero$one$zero"
  comm "tfunction 0.6 \"lua . os.execute('touch X')\""
  comm 'alias zz "save Z.k"'
  comm 'bindkey a "save A.k"'
  comm 'colour all red'
  printf 'endf\n\n\n\n'
} >evil.k

# A file whose lines would keep the program busy: a repeat below the bound that holds for the
# user's lines with graphics, and a growth that doubles the link fourteen times.
{
  printf 'Skeinora 1.0  \x0c\n'
  printf 'comp'
  printf 'LOCF'; be32 36
  printf "$zero$zero$zero$one$zero$zero$zero$one$zero"
  comm '#9000000 noop'
  comm '#14 duplicate all'
  comm 'par ncomps'
  comm 'delete all'
  printf 'endf\n\n\n\n'
} >work.k

cat >case.sks <<'EOF'
load work.k
load evil.k
echo TF loaded
tfunction 1.2 zz
tfunction 1.6 "echo TF waited; par nbeads; exit f"
EOF

PATH="$root/bin:$PATH" SKEINORA_HOME=$resources HOME=$root/work EDITOR=editor timeout 60 "$program" -log -start "<case.sks" \
  >out.txt 2>err.txt || { echo "program failed"; cat out.txt err.txt; exit 1; }

status=0
for refused in tfunction alias bindkey; do
  grep -q "secure mode: \`$refused' refused" SKput.log || { echo "no refusal of $refused"; status=1; }
done
grep -q "TF loaded" SKput.log || { echo "the file did not load"; status=1; }
grep -q "Repeat count too large (9000000), ignoring." SKput.log || { echo "the file's repeat ran"; status=1; }
grep -q "the link may not grow beyond 10000 components" SKput.log || { echo "the file's growth was not bounded"; status=1; }
grep -qx "ncomps = 8192" SKput.log || { echo "the file's growth went beyond its bound"; status=1; }
grep -q "TF waited" SKput.log || { echo "the run did not wait past the scheduled times"; status=1; }
grep -q "nbeads = 3" SKput.log || { echo "the link is not the file's triangle"; status=1; }
! grep -q "secure mode: \`colour' refused" SKput.log || { echo "the file's colour line was refused"; status=1; }
grep -q "unknown command: \`zz'" SKput.log || { echo "the alias was defined"; status=1; }
for f in X Z.k A.k; do
  [ ! -e "$f" ] && [ ! -e "../$f" ] || { echo "$f was written"; status=1; }
done
[ ! -e "$log" ] || { echo "a program was started:"; cat "$log"; status=1; }
extra=$(ls -A "$root" | grep -v -x -e work -e bin || true)
[ -z "$extra" ] || { echo "new files beside the working folder: $extra"; status=1; }
if [ $status -ne 0 ]; then
  echo "---- output"
  cat out.txt SKput.log
fi

# Start-up in secure mode from a folder that holds a layout script named after this screen and
# an upgrade script: both come from the home only, so neither runs.
mkdir -p "$root/work2"
cd "$root/work2"
for s in 1440x900.sks SKupgrade.sks skeinorarc.sks; do
  printf 'echo HOSTILE %s\nlua . os.execute("touch X")\nsave S.k\n' "$s" >"$s"
done
printf 'tfunction 1.6 "echo TF2 waited; exit f"\n' >case2.sks
PATH="$root/bin:$PATH" SKEINORA_HOME=$resources HOME=$root/work2 timeout 60 "$program" -securely -log -start "<case2.sks" \
  >out.txt 2>err.txt || { echo "secure start-up failed"; cat out.txt err.txt; exit 1; }
grep -q "TF2 waited" SKput.log || { echo "the secure run did not wait past the start-up scripts"; status=1; }
! grep -q HOSTILE SKput.log out.txt || { echo "a start-up script of the working folder ran"; status=1; }
for f in X S.k; do
  [ ! -e "$f" ] || { echo "$f was written at start-up"; status=1; }
done
[ ! -e "$log" ] || { echo "a program was started at start-up:"; cat "$log"; status=1; }
[ $status -eq 0 ] || cat out.txt SKput.log
exit $status
