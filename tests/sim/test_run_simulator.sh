#!/usr/bin/env bash
# The simulator start of `scripts/run --simulator`: a scenario that does not load stops the
# start with the simulator's own error; the demo scenario comes up with its device, and the
# simulator writes nothing to the user's terminal on its way.
#   test_run_simulator.sh SOURCE_DIR
source "$1/scripts/common.sh"
set +e
dir="$(mktemp -d)"
trap 'kill "${KVR_SIM_PID:-}" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

echo '{"sensors": [{"unit": 7}]}' > "$dir/bad.json"
for bad in no-such-scenario "$dir/bad.json"; do
  err="$(KVR_SCENARIO="$bad" kvr_start_simulator "$dir" 2>&1 >/dev/null)" && fail "$bad started"
  grep -q "^kvr-sim: " <<<"$err" || fail "$bad: the simulator's error is missing: $err"
  grep -q "did not start (KVR_SCENARIO=$bad)" <<<"$err" || fail "$bad: no word of the failed start: $err"
  [ -e "$dir/kvr-device" ] && fail "$bad left a device link"
done

KVR_SCENARIO=demo kvr_start_simulator "$dir" >"$dir/stdout" || fail "the demo scenario did not start"
[ -e "$dir/kvr-device" ] || fail "no device link"
kill -0 "$KVR_SIM_PID" || fail "the simulator is not running"
# Ended and waited for, the simulator has written all it ever would.
kill "$KVR_SIM_PID"
wait "$KVR_SIM_PID"
[ -s "$dir/stdout" ] && fail "the start printed to standard output: $(cat "$dir/stdout")"
echo PASS
