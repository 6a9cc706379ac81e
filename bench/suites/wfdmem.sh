#!/usr/bin/env bash
# What Wi-Fi Display sessions leave in the program's memory: sessions played
# through the program's window, in each role, and the program's resident
# memory, threads and descriptors before, during and after each.
#   bench/suites/wfdmem.sh [--sessions N] [--play S] [--idle S] [--roles source,sink] [--trim] [--maps DIR]
# (what bench_wfd_memory takes, bench/wfd/WfdMemory.cpp).
# Under bench/run it draws on bench/run's display; run on its own, on an
# Xvfb of its own (the source captures that screen, the sink shows the
# phone's picture in a window there).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program="$root/build/bench/wfdmem/bench_wfd_memory"
if [ ! -x "$program" ]; then
  echo "wfdmem: $program is not built (bash scripts/build --target bench)" >&2
  exit 1
fi
xvfb_pid=""
cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${BENCH_WORK:-}" ]; then
  n=140
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "wfdmem: Xvfb :$n did not start" >&2; exit 1; }
  export DISPLAY=":$n"
fi
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QNSIM_JOURNAL QNSIM_SCENARIO
export QT_QPA_PLATFORM=xcb
"$program" "$@"
