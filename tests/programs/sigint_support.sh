# What the Ctrl-C tests share, sourced by them: waiting for a text that
# says the program got to where SIGINT is to reach it, and for its end.

# wait_for_text FILE TEXT PID: 0 once FILE holds TEXT; 1 when the process
# PID ended first or a minute passed.
wait_for_text() {
  local tries=0
  until grep -q "$2" "$1" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$3" 2>/dev/null; then
      return 1
    fi
    sleep 0.1
  done
}

# wait_for_end PID TENTHS: 0 once the process PID has ended; 1 when it
# still runs after TENTHS tenths of a second.
wait_for_end() {
  local tries=0
  while kill -0 "$1" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -gt "$2" ] && return 1
    sleep 0.1
  done
}
