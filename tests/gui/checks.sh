# Shared by the GUI scripts: check DESCRIPTION COMMAND... counts a passed or failed check;
# each script prints "$passed passed, $failed failed" at its end.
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
