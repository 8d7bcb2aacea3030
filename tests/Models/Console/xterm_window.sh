#!/usr/bin/env bash
# Runs the xterm console's window tests on a virtual X server.
#   xterm_window.sh TESTS_BINARY
# Exit status 77 (skipped) without xvfb-run or /usr/bin/xterm.
set -u
tests=$1
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing"; exit 77; }
[ -x /usr/bin/xterm ] || { echo "/usr/bin/xterm is missing"; exit 77; }
out=$(xvfb-run -a "$tests" --gtest_filter='ConsoleXTermTest.*' 2>&1)
status=$?
printf '%s\n' "$out"
[ $status -eq 0 ] || exit $status
# Every window test ran: none was skipped for want of a display.
if printf '%s\n' "$out" | grep -q '^\[  SKIPPED \]'; then
  echo "window tests were skipped under xvfb-run"
  exit 1
fi
