# Sourced by scripts/test: a sentinel X server that stands in DISPLAY for the
# display of whoever runs the tests. No test may reach that display (every
# test runs without DISPLAY, cmake/QnTest.cmake): a program that connects to
# the sentinel all the same is named, and the run fails.
#   qn_sentinel_start   starts it; sets qn_sentinel_display (":N")
#   qn_sentinel_check   stops it; names every program that connected, then
#                       returns 1 (0 when none did)
# Its audit trail (-audit 2) gives each connection's process id; the program's
# command line is read at once, while it still runs.
qn_sentinel_pid=
qn_sentinel_watcher=
qn_sentinel_display=

qn_sentinel_watch() { # CLIENTS-FILE, the server's standard error on input
  local line pid cmd
  while IFS= read -r line; do
    case $line in
      *" connected from "*"pid="*)
        pid=${line##*pid=}
        pid=${pid%%[!0-9]*}
        cmd=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || cmd=
        echo "pid $pid: ${cmd:-(it ended before it could be named)}" >>"$1"
        ;;
    esac
  done
}

qn_sentinel_stop() {
  if [ -n "$qn_sentinel_pid" ]; then
    # Asked again every half second, and killed after five: a server that
    # does not end never holds the run up.
    local waited=0
    kill "$qn_sentinel_pid" 2>/dev/null || true
    while kill -0 "$qn_sentinel_pid" 2>/dev/null && [ "$waited" -lt 50 ]; do
      sleep 0.1
      waited=$((waited + 1))
      [ $((waited % 5)) -ne 0 ] || kill "$qn_sentinel_pid" 2>/dev/null || true
    done
    kill -KILL "$qn_sentinel_pid" 2>/dev/null || true
    wait "$qn_sentinel_pid" 2>/dev/null || true
    qn_sentinel_pid=
  fi
  if [ -n "$qn_sentinel_watcher" ]; then
    wait "$qn_sentinel_watcher" 2>/dev/null || true
    qn_sentinel_watcher=
  fi
}

qn_sentinel_start() { # FOLDER for its files
  qn_sentinel_clients=$1/sentinel-clients.txt
  local number=$1/sentinel-display fd
  : >"$qn_sentinel_clients"
  : >"$number"
  exec {fd}> >(qn_sentinel_watch "$qn_sentinel_clients")
  qn_sentinel_watcher=$!
  # -displayfd: the server takes the first free display number and says it.
  # -noreset: it stays as it is when its last client leaves; starting afresh
  # then loses a SIGTERM that comes meanwhile.
  Xvfb -displayfd 3 -nolisten tcp -noreset -audit 2 -screen 0 640x480x24 3>"$number" 2>&$fd >/dev/null &
  qn_sentinel_pid=$!
  exec {fd}>&-
  trap qn_sentinel_stop EXIT
  local waited=0
  while [ ! -s "$number" ]; do
    if ! kill -0 "$qn_sentinel_pid" 2>/dev/null || [ "$waited" -ge 100 ]; then
      echo "test: stopped: the sentinel X server (Xvfb) did not start" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  qn_sentinel_display=:$(head -n 1 "$number")
}

qn_sentinel_check() {
  qn_sentinel_stop
  [ -s "$qn_sentinel_clients" ] || return 0
  echo "test: these programs connected to the sentinel X server in DISPLAY ($qn_sentinel_display)," \
    "which stands for the display of whoever runs the tests:" >&2
  awk '!seen[$0]++ { print "test:   " $0 }' "$qn_sentinel_clients" >&2
  return 1
}
