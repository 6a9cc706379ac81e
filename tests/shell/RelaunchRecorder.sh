#!/bin/sh
# Stands in for QnUIReLaunch beside the shell's test programs: records the
# arguments it was started with, one line per start, tab between them.
[ -n "$QNTEST_RELAUNCH_RECORD" ] || exit 0
line=""
for a in "$@"; do
    line="$line	$a"
done
printf '%s\n' "${line#	}" >> "$QNTEST_RELAUNCH_RECORD"
