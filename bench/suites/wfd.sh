#!/usr/bin/env bash
# Wi-Fi Display on loopback: connect to PLAY, back channel, media latency.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec "$root/build/bench/wfd/bench_wfd" --runs "${BENCH_RUNS:-9}" "$@"
