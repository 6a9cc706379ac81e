#!/usr/bin/env bash
# The site survey's refresh with 500 access points in range.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
QT_QPA_PLATFORM=offscreen exec "$root/build/bench/station/bench_site_survey" "$@"
