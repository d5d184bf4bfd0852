# Shared by the GUI scripts, sourced with the script's arguments SKEINORA RESOURCES: sets exe
# and SKEINORA_HOME, enters a fresh working folder (removed at exit) with HOME inside it, and
# gives check DESCRIPTION COMMAND..., which counts a passed or failed check; each script
# prints "$passed passed, $failed failed" at its end.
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
