# Sourced by the checks of this folder: counts each check's success and
# prints the tally. Set check_name before sourcing.
passed=0
failed=0

check() {  # check TITLE COMMAND...: counts the command's success
  local title=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "$check_name: FAILED: $title" >&2
  fi
}

# The last command of a check script: the tally, and success only if all passed.
check_summary() {
  echo "$check_name: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
