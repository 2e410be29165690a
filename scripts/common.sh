# Shared by scripts/run and scripts/test: install what is missing, configure, build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KVR_BUILD_DIR:-$ROOT/build}"

PACKAGES=(build-essential cmake pkg-config python3
  qt6-base-dev qt6-serialport-dev libqt6opengl6-dev
  libqcustomplot-dev libqcustomplot2.1-qt6 libudev-dev
  xvfb xauth dbus-daemon dbus-bin at-spi2-core fonts-dejavu-core fonts-liberation2 poppler-utils clang-format)

kvr_install() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
  fi
}

# kvr_build [TARGET...]: configures and builds the named targets, or all of them.
kvr_build() {
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j"$(nproc)" "${targets[@]}"
}

# Starts the device simulator with the scenario $KVR_SCENARIO (default: demo), its device linked
# at DIR/kvr-device and its log in DIR/sim.log, and sets KVR_SIM_PID. When it does not come up
# (a scenario that does not exist or does not load), fails after the simulator's own error.
kvr_start_simulator() {
  local dir="$1" scenario="${KVR_SCENARIO:-demo}"
  # Its standard output is the device path alone, which the link gives already: on a user's
  # terminal it would stand there bare, without a word of what it is. Errors still show.
  python3 "$ROOT/tools/kvr-sim" --scenario "$scenario" --link "$dir/kvr-device" --log "$dir/sim.log" \
    </dev/null >/dev/null &
  KVR_SIM_PID=$!
  # Up to 30 s for a machine so busy that Python takes seconds to start; a simulator that
  # fails ends the wait at once.
  for _ in $(seq 300); do
    [ -e "$dir/kvr-device" ] && return 0
    kill -0 "$KVR_SIM_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill "$KVR_SIM_PID" 2>/dev/null || true
  echo "scripts/run: the simulator did not start (KVR_SCENARIO=$scenario); its error is above" >&2
  return 1
}
