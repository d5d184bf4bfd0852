#!/usr/bin/env bash
# The graphics road of start-up, end to end: run under Xvfb, Skeinora opens its windows
# with their titles and sizes, reads standard input ("-stdin") and exits in order at its
# end. Quad-buffered stereo, which Xvfb cannot give, is reported and the run carries on.
# Once the Command Window is open the output goes there: the start-up log ("-log") has it.
# usage: startup_windows.sh SKEINORA RESOURCES
set -u
source "$(dirname "$0")/gui_script.sh"
mkfifo input
"$exe" -stdin -stereo -log <input >out 2>err &
pid=$!
exec 3>input
# Mapped is not yet placed: wait for both windows to stand where they belong.
placed() {
  tree=$(xwininfo -root -tree 2>/dev/null)
  grep -q '"Skeinora Arena": ()  800x800+4+44' <<<"$tree" &&
    grep -q '"Skeinora Command Window": ()  616x128+813+731' <<<"$tree"
}
wait_for 30 placed
tree=$(xwininfo -root -tree)
check "view window titled and placed" grep -q '"Skeinora Arena": ()  800x800+4+44' <<<"$tree"
check "command window titled and placed" grep -q '"Skeinora Command Window": ()  616x128+813+731' <<<"$tree"
echo 'vpp 0 0 0' >&3
echo 'light info' >&3
exec 3>&-
wait "$pid"
status=$?
check "exit status 0 at the end of input" test "$status" -eq 0
check "stereo refused, mono view" grep -q 'quad-buffered stereo is not available on this display, using a mono view' out
check "commands ran with graphics" grep -q '^Skeinora> 400.000000 400.000000 0.907407' SKput.log
check "lights initialised" grep -q '^light on 0' SKput.log
check "orderly exit" grep -q 'Exiting Skeinora' SKput.log
check "console output not on standard output" bash -c "! grep -q 'light on 0' out"
if [ "$failed" -ne 0 ]; then
  echo "--- standard output"; cat out
  echo "--- standard error"; cat err
  echo "--- SKput.log"; cat SKput.log
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
