#!/usr/bin/env bash
# Typing into the Command Window, end to end: under Xvfb, keys typed with xdotool are edited,
# recalled and run as command lines; the start-up log ("-log" writes SKput.log) keeps every
# echoed line and its output. Key bindings and full screen act on the view, and Escape in
# the view ends the program in order.
# usage: command_window.sh SKEINORA RESOURCES
set -u
source "$(dirname "$0")/gui_script.sh"
start_with_console
view=$(window 'Skeinora Arena')
# The geometry xwininfo reports for a window title, e.g. 800x800+4+44.
geometry() { xwininfo -root -tree | sed -n "s/.*\"$1\": ()  \([0-9x+-]*\).*/\1/p" | head -1; }
# shellcheck disable=SC2053
has_geometry() { [[ "$(geometry "$1")" == $2 ]]; }
wait_for_geometry() {  # wait_for_geometry TITLE PATTERN
  wait_for 5 has_geometry "$1" "$2" && return 0
  echo "geometry of $1: $(geometry "$1"), wanted $2"
  return 1
}
# The lines the program has run: each leaves its prompt in the log.
prompts() { grep -c '^Skeinora> ' SKput.log 2>/dev/null; }
more_prompts_than() { [ "$(prompts)" -gt "$1" ]; }
# Types into the Command Window, ends the line and waits until the program has run a line more.
line() {
  local before
  before=$(prompts)
  xdotool windowfocus --sync "$console"
  xdotool type --delay 15 "$1"
  xdotool key Return
  wait_for 5 more_prompts_than "${before:-0}"
}
keys() { xdotool windowfocus --sync "$console"; xdotool key --delay 15 "$@"; }
type_only() { xdotool windowfocus --sync "$console"; xdotool type --delay 15 "$1"; }

line 'echo typed'
type_only 'echo abXd'
keys Left BackSpace Return
type_only 'cho front'
keys ctrl+a
type_only 'e'
keys Return
keys Up Up Return                   # runs "echo abd" again
type_only 'garbage'
keys ctrl+u
line 'echo cleared'
type_only 'echo keep this'
keys ctrl+a Right Right Right Right Right ctrl+k
type_only 'cut'
keys Return                         # "echo cut"
line "echo $(printf 'x%.0s' $(seq 100))"
# The option in full and as short as it is taken; each recalled line shows the stars.
for typed in 'entangling -password Hemlock' 'entangling -p Wolfsbane'; do
  line "$typed"
  keys Up Return
done
line 'wincom font 4'
line 'wincom font 9'
line 'wincom zork'
line 'wincom title view My Knot'
check "view title set by wincom" wait_for 5 titled 'My Knot'
line 'fullscreen d'
line 'fullscreen'
# Without a window manager GLUT places the window where a frame would be: only the size counts.
check "fullscreen fills the screen" wait_for_geometry 'My Knot' '1440x900+*'
line 'fullscreen'
check "fullscreen again restores the view" wait_for_geometry 'My Knot' '800x800+4+44'
line 'bindkey'
line 'bindkey k "echo bound key"'
line 'bindkey'
xdotool windowfocus --sync "$view"
xdotool key k
wait_for 5 grep -qxF 'bound key' SKput.log
xdotool key Escape
wait "$pid"
status=$?
check "Escape in the view ends the program with status 0" test "$status" -eq 0
log=SKput.log
has() { grep -qxF -- "$1" "$log"; }
check "typed line echoed and run" has 'Skeinora> echo typed'
check "typed line output" has 'typed'
check "left and backspace edit inside the line" has 'Skeinora> echo abd'
check "ctrl-a inserts at the start" has 'Skeinora> echo front'
check "up twice recalls the line before the last" test "$(grep -cxF 'Skeinora> echo abd' "$log")" -eq 2
check "ctrl-u clears the line" has 'Skeinora> echo cleared'
check "no cleared text ran" bash -c "! grep -q garbage $log"
check "ctrl-k cuts to the end" has 'Skeinora> echo cut'
check "the line holds 99 characters" has "Skeinora> echo $(printf 'x%.0s' $(seq 94))"
for shown in 'entangling -password *******' 'entangling -p *********'; do
  check "a typed password is echoed as stars, and so is its recalled line: $shown" \
    test "$(grep -cxF "Skeinora> $shown" "$log")" -eq 2
done
check "the recalled stars are not taken as the password" \
  test "$(grep -cxF ' *** a password of stars alone is a masked one: type the password itself' "$log")" -eq 2
check "the password never reaches the log" bash -c "! grep -q -e Hemlock -e Wolfsbane $log"
check "wincom font" has 'Helvetica 18 9x13 33'
check "wincom font out of range" has 'where WHICH is from 0 to 6'
check "wincom unknown option" has "unknown option \`zork'"
check "fullscreen report" has 'fullscreen is on'
check "fullscreen report off" has 'fullscreen is off'
check "bindkey before any binding lists nothing" \
  test "$(grep -A1 -xF 'Skeinora> bindkey' "$log" | head -2 | tail -1)" = 'Skeinora> bindkey k "echo bound key"'
check "bindkey lists its binding" has 'k --> echo bound key'
check "a bound key runs its command" has 'bound key'
check "orderly exit" has 'Exiting Skeinora'
check "nothing from the console on standard output" bash -c "! grep -q 'echo typed' out"
if [ "$failed" -ne 0 ]; then
  echo "--- standard output"; cat out
  echo "--- standard error"; cat err
  echo "--- $log"; cat "$log"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
