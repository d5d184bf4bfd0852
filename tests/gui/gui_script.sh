# Shared by the GUI scripts, sourced with the script's arguments SKEINORA RESOURCES: sets exe
# and SKEINORA_HOME, enters a fresh working folder (removed at exit) with HOME inside it, and
# gives check DESCRIPTION COMMAND..., which counts a passed or failed check, and wait_for
# SECONDS COMMAND..., which waits for a condition; each script prints "$passed passed,
# $failed failed" at its end.
exe=$1
export SKEINORA_HOME=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir home
export HOME=$work/home
passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what"
  fi
}
# The window of a title; whether one is open.
window() { xdotool search --name "^$1\$" 2>/dev/null | head -1; }
titled() { [ -n "$(window "$1")" ]; }
# Starts the program with graphics and its log (output in out and err, the arguments added) and
# waits for the Command Window: sets pid and console.
start_with_console() {
  "$exe" -log "$@" >out 2>err &
  pid=$!
  wait_for 30 titled 'Skeinora Command Window'
  console=$(window 'Skeinora Command Window')
}
# Runs COMMAND every tenth of a second until it succeeds; fails once four times SECONDS have
# gone by (a loaded machine, tests side by side and the sanitizers slow the program down; a
# wait ends as soon as its condition holds, so a passing test pays nothing for the margin).
wait_for() {
  local end=$((SECONDS + 4 * $1))
  shift
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}
