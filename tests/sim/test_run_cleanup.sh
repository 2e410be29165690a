#!/usr/bin/env bash
# `scripts/run --simulator` builds the program alone, says where the simulated device, its
# log and the settings are (and nothing bare besides), and leaves nothing behind once the
# program ends: the simulator is gone and the private settings folder removed.
#   test_run_cleanup.sh SOURCE_DIR BUILD_DIR
set -u
# scripts/run configures its build folder as RelWithDebInfo: a folder configured otherwise by
# hand is left alone rather than rebuilt under the test.
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$2/CMakeCache.txt"; then
  echo "SKIP: $2 is not the RelWithDebInfo build that scripts/run makes"
  exit 77
fi
tmp="$(mktemp -d)"
run="" program="" sim=""
cleanup() {
  # The program first: scripts/run acts on a signal only once the program has ended.
  [ -n "$program" ] && kill "$program" 2>/dev/null
  if [ -n "$run" ]; then
    kill "$run" 2>/dev/null
    wait "$run"
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  cat "$tmp/out"
  exit 1
}

mkdir "$tmp/t" "$tmp/runtime"
chmod 700 "$tmp/runtime"
TMPDIR="$tmp/t" XDG_RUNTIME_DIR="$tmp/runtime" KVR_BUILD_DIR="$2" KVR_SCENARIO=demo \
  QT_QPA_PLATFORM=offscreen "$1/scripts/run" --simulator >"$tmp/out" 2>&1 &
run=$!
ini=""
for _ in $(seq 600); do
  ini="$(ls "$tmp"/t/*/KVR/KVR.ini 2>/dev/null)" && [ -n "$ini" ] && break
  kill -0 "$run" 2>/dev/null || fail "scripts/run ended before the program started"
  sleep 0.1
done
[ -n "$ini" ] || fail "no settings file"
cfg="${ini%/KVR/KVR.ini}"
for _ in $(seq 600); do
  program="$(pgrep -P "$run" -x kvr)" && sim="$(pgrep -P "$run" -x python3)" && break
  sleep 0.1
done
[ -n "$program" ] && [ -n "$sim" ] || fail "the program or the simulator is not running"
grep -E "Built target (test_|bench_)" "$tmp/out" && fail "scripts/run built more than the program"
device="$(readlink -f "$cfg/kvr-device")"
grep -qxF "Simulated KVR (scenario demo) on $device" "$tmp/out" || fail "the device line is missing"
grep -qxF "Until the program ends: simulator log in $cfg/sim.log, settings in $ini" "$tmp/out" ||
  fail "the log and settings line is missing"
grep -qx "/dev/[^ ]*" "$tmp/out" && fail "a bare device path was printed"

kill -TERM "$program"
wait "$run"
run="" program=""
kill -0 "$sim" 2>/dev/null && fail "the simulator outlived the program"
[ -e "$cfg" ] && fail "the settings folder $cfg is left behind"
echo PASS
