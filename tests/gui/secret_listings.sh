#!/usr/bin/env bash
# The entangling password inside the command lines that aliases, timed functions, function keys
# and key bindings keep: under the real start-up with graphics (where the keys and the timer
# exist), a script defines each with a password and asks for their listings. The log of what
# was shown holds every line and listing with the password as stars, and never the password.
# Usage: secret_listings.sh SKEINORA RESOURCES
set -uo pipefail
source "$(dirname "$0")/gui_script.sh" "$@"

cat >case.sks <<'SKS'
alias pw "entangling -password Nightshade"
tfunction 100 "noop; entangling -pass Mandrake"
func 3 entangling -p Wolfsbane
func s 4 {entangling -p Henbane}
bindkey k "noop; entangling -p Belladonna"
alias
tfunction noop
func 3
func s 4
bindkey
lua . executeSK("entangling -pass Foxglove")
echo TF listed
exit f
SKS
timeout 60 "$exe" -echo -log -start "<case.sks" >out.txt 2>err.txt || { echo "program failed"; cat out.txt err.txt; exit 1; }

has() { grep -qxF -- "$1" SKput.log; }
check "the run reached its end" grep -q "TF listed" SKput.log
check "the alias is listed masked" has 'pw "entangling -password **********"'
check "the timed function is listed masked" grep -qE '^`noop; entangling -pass \*{8}'"'"' in [0-9.]+ seconds' SKput.log
check "the function key is listed masked" has 'Function key F3: entangling -p *********'
check "the shifted function key is listed masked" has 'Function key shift-F4: "entangling -p *******"'
check "the key binding is listed masked" has 'k --> noop; entangling -p **********'
check "the echo of a Lua line is masked" has 'lua . executeSK("entangling -pass ********")'
for secret in Nightshade Mandrake Wolfsbane Henbane Belladonna Foxglove; do
  check "$secret is never shown" bash -c "! grep -q $secret SKput.log out.txt err.txt"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] || { echo "---- log"; cat SKput.log; exit 1; }
