#!/usr/bin/env bash
# usage: ScriptsTest.sh SOURCE-DIR
# Runs copies of scripts/ and .ci/ in a folder of its own, with stand-ins
# first on PATH: dpkg-query answers as it does where packages are missing
# (their lines left out, their names on standard error, exit 1), apt-get
# records what it is asked, cmake fails (or passes, where a case says so),
# ctest fails the tests a case names. Prints what differs and exits 1.
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/checkout
stand=$work/bin
mkdir -p "$root" "$stand"
cp -r "$src/scripts" "$src/.ci" "$root/"

cat >"$stand/dpkg-query" <<'STAND'
#!/usr/bin/env bash
status=0
for a in "$@"; do
  case "$a" in -*) continue ;; esac
  if grep -qxF "$a" "$QN_TEST_MISSING"; then
    echo "dpkg-query: no packages found matching $a" >&2
    status=1
  else
    echo "$a install ok installed"
  fi
done
exit $status
STAND
cat >"$stand/apt-get" <<'STAND'
#!/usr/bin/env bash
echo "$*" >>"$QN_TEST_APT_LOG"
[ "${QN_TEST_APT_STATUS:-0}" -eq 0 ] || echo "E: Unable to locate package (stand-in)" >&2
exit "${QN_TEST_APT_STATUS:-0}"
STAND
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$stand/sudo"
cat >"$stand/cmake" <<'STAND'
#!/usr/bin/env bash
[ "${QN_TEST_CMAKE_STATUS:-1}" -eq 0 ] || echo "cmake: cannot configure (stand-in)" >&2
exit "${QN_TEST_CMAKE_STATUS:-1}"
STAND
# ctest runs a round as $QN_TEST_ROUNDS says: a line "ROUND NAME" for each
# test that fails in that round, listed where ctest lists them; each call
# appends its arguments to $QN_TEST_CTEST_LOG.
cat >"$stand/ctest" <<'STAND'
#!/usr/bin/env bash
echo "$*" >>"$QN_TEST_CTEST_LOG"
round=$(wc -l <"$QN_TEST_CTEST_LOG")
mkdir -p Testing/Temporary
failed=$(awk -v r="$round" '$1 == r { print NR ":" $2 }' "$QN_TEST_ROUNDS")
[ -n "$failed" ] || { echo "100% tests passed (stand-in)"; exit 0; }
echo "$failed" >Testing/Temporary/LastTestsFailed.log
echo "The following tests FAILED (stand-in):"
echo "$failed"
exit 8
STAND
printf '#!/usr/bin/env bash\nexit 0\n' >"$stand/clang-format"
chmod +x "$stand"/*
export PATH="$stand:$PATH" QN_TEST_MISSING=$work/missing QN_TEST_APT_LOG=$work/apt.log
export QN_TEST_CTEST_LOG=$work/ctest.log QN_TEST_ROUNDS=$work/rounds

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# run NAME COMMAND...: the output in $work/NAME.out, the status in $status.
run() {
  local name=$1
  shift
  rm -f "$QN_TEST_APT_LOG"
  touch "$QN_TEST_APT_LOG"
  (cd "$root" && "$@") >"$work/$name.out" 2>&1
  status=$?
}
last_line() { grep -v '^[[:space:]]*$' "$work/$1.out" | tail -n 1; }

# Setup installs exactly what is missing, whatever dpkg-query's status says.
for missing in "xvfb libxtst-dev gstreamer1.0-libav" "mutter xdg-desktop-portal-gnome gstreamer1.0-pipewire" \
  "qt6-base-private-dev wayland-protocols libwayland-bin" "cmake" ""; do
  tr ' ' '\n' <<<"$missing" | sed '/^$/d' >"$QN_TEST_MISSING"
  run setup bash scripts/setup
  [ "$status" -eq 0 ] || fail "setup with '$missing' missing exited $status: $(cat "$work/setup.out")"
  asked=$(grep '^install ' "$QN_TEST_APT_LOG" | tr ' ' '\n' | grep -v '^-' | grep -v '^install$' | sort | tr '\n' ' ')
  want=$(tr ' ' '\n' <<<"$missing" | sed '/^$/d' | sort | tr '\n' ' ')
  [ "$asked" = "$want" ] || fail "setup with '$missing' missing asked to install '$asked'"
  if [ -z "$missing" ] && [ -s "$QN_TEST_APT_LOG" ]; then
    fail "setup with nothing missing asked apt-get: $(cat "$QN_TEST_APT_LOG")"
  fi
done

# A step that fails ends each script with a line naming the script, the
# command and its status.
expect_stop() { # name script-word command-part
  local name=$1 word=$2 part=$3 line
  line=$(last_line "$name")
  [ "$status" -ne 0 ] || fail "$name exited 0"
  if [[ "$line" != "$word: stopped: "*"$part"*"exited with status "[1-9]* ]]; then
    fail "$name's last line does not name its failed step: '$line'"
    sed 's/^/  | /' "$work/$name.out"
  fi
}
echo xvfb >"$QN_TEST_MISSING"
export QN_TEST_APT_STATUS=100
run run-apt bash scripts/run --screenshot-only
expect_stop run-apt run scripts/setup
grep -q '^setup: stopped: .*apt-get.*exited with status 100$' "$work/run-apt.out" ||
  fail "setup did not say that apt-get failed: $(cat "$work/run-apt.out")"
unset QN_TEST_APT_STATUS

: >"$QN_TEST_MISSING"
run build bash scripts/build
expect_stop build build cmake
run run-build bash scripts/run --screenshot-only
expect_stop run-build run scripts/build
run test bash scripts/test
expect_stop test test scripts/build
run fuzz bash scripts/fuzz 1
expect_stop fuzz fuzz scripts/build
run ci bash .ci/run
line=$(last_line ci)
[ "$status" -ne 0 ] || fail ".ci/run exited 0"
[[ "$line" == "ci:   bash scripts/fuzz "*"(exit 1)" ]] || fail ".ci/run's last line: '$line'"
grep -q '^ci: | test: stopped: .*scripts/build.*exited with status 1$' "$work/ci.out" ||
  fail ".ci/run's recap does not tell the test step's failed command: $(cat "$work/ci.out")"

# The sentinel X server of scripts/test: a run that no program reached
# passes; one that a client reached fails, naming it by its command line.
cat >"$work/sentinel-case.sh" <<'CASE'
set -euo pipefail
. scripts/lib/sentinel.sh
mkdir -p "$1"
qn_sentinel_start "$1"
if [ "$2" = client ]; then
  DISPLAY=$qn_sentinel_display xev -root >/dev/null &
  client=$!
  for _ in $(seq 100); do [ -s "$qn_sentinel_clients" ] && break; sleep 0.1; done
  kill "$client"
fi
qn_sentinel_check
CASE
run sentinel-none bash "$work/sentinel-case.sh" "$work/sentinel-none" none
[ "$status" -eq 0 ] || fail "the sentinel failed a run that nothing reached: $(cat "$work/sentinel-none.out")"
run sentinel-client bash "$work/sentinel-case.sh" "$work/sentinel-client" client
[ "$status" -ne 0 ] || fail "the sentinel passed a run that a client reached"
grep -q '^test:   pid [0-9]*: xev -root $' "$work/sentinel-client.out" ||
  fail "the sentinel did not name its client: $(cat "$work/sentinel-client.out")"

# The test command over a finished build (ctest a stand-in): a single run
# runs the suite once, 4 tests a core at once; --repeat N runs it N times
# at twice that, every round even after one failed, and ends naming each
# test that failed with its rounds.
: >"$QN_TEST_MISSING"
mkdir -p "$root/build/bin/Languages"
for f in build.ninja bin/QnUI bin/QnUIReLaunch bin/qnsimctl bin/QnWLAPI.dll bin/QnCertMgr.dll bin/HS20.dll \
  bin/Languages/QnUI_en.ini; do
  touch "$root/build/$f"
done
echo bin/QnUI >"$root/build/expected-files.txt"
export QN_TEST_CMAKE_STATUS=0
cores=$(nproc)
# repeat_case NAME PLAN ARGS...: scripts/test with ARGS, ctest failing as PLAN
# (the lines of $QN_TEST_ROUNDS) says.
repeat_case() {
  local name=$1 plan=$2
  shift 2
  printf '%s' "$plan" >"$QN_TEST_ROUNDS"
  : >"$QN_TEST_CTEST_LOG"
  run "$name" bash scripts/test "$@"
}
repeat_case once ''
[ "$status" -eq 0 ] || fail "a single passing run exited $status: $(cat "$work/once.out")"
[ "$(cat "$QN_TEST_CTEST_LOG")" = "--output-on-failure -j $((4 * cores)) --timeout 600" ] ||
  fail "a single run ran ctest as: $(cat "$QN_TEST_CTEST_LOG")"
repeat_case repeat-fails $'1 Keys.First\n2 Modes.Second\n3 Keys.First\n3 Sim.Third\n' --repeat 3
[ "$status" -ne 0 ] || fail "--repeat 3 with failed rounds exited 0"
[ "$(wc -l <"$QN_TEST_CTEST_LOG")" -eq 3 ] || fail "--repeat 3 ran ctest $(wc -l <"$QN_TEST_CTEST_LOG") times"
grep -qvx -- "--output-on-failure -j $((8 * cores)) --timeout 600" "$QN_TEST_CTEST_LOG" &&
  fail "--repeat ran ctest as: $(cat "$QN_TEST_CTEST_LOG")"
want=$'test:   Keys.First: rounds 1, 3\ntest:   Modes.Second: round 2\ntest:   Sim.Third: round 3'
got=$(grep '^test:   ' "$work/repeat-fails.out")
[ "$got" = "$want" ] || fail "--repeat 3 named the failures as: '$got'"
repeat_case repeat-passes '' --repeat 1
[ "$status" -eq 0 ] || fail "--repeat 1 with its round passing exited $status: $(cat "$work/repeat-passes.out")"
for bad in "--repeat" "--repeat 0" "--repeat two"; do
  # shellcheck disable=SC2086
  repeat_case usage '' $bad
  [ "$status" -eq 2 ] && [ "$(last_line usage)" = "usage: scripts/test [--sanitize=address|thread] [--repeat N]" ] ||
    fail "scripts/test $bad: status $status, '$(last_line usage)'"
  [ ! -s "$QN_TEST_CTEST_LOG" ] || fail "scripts/test $bad ran ctest"
done
unset QN_TEST_CMAKE_STATUS

[ "$failures" -eq 0 ] && echo "scripts: all cases passed"
exit $((failures > 0))
