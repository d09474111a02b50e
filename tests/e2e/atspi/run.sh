#!/usr/bin/env bash
# The window read and driven through the desktop accessibility bus (AT-SPI): a virtual screen
# (Xvfb), a session bus of its own (dbus-run-session, which starts the accessibility bus on
# demand), the simulated logger on a pseudo-terminal as COM1, the program, then client.py.
# Usage: run.sh VRX LOGGERSIM SOURCE_DIR
set -euo pipefail
VRX=$1
SIM=$2
SRC=$3
RECORDS=50
LOGGER_ID=ATSPI-7

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vrx-atspi.XXXXXX")
PIDS=()
cleanup() {
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/home/SaveFile"
cp "$SRC/resources/Language.ini" "$WORK/home/"
sed '/^\[Ports\]/,$d' "$SRC/resources/local.ini" >"$WORK/home/local.ini"
printf '[Ports]\nCOM1 = %s\n' "$WORK/tty" >>"$WORK/home/local.ini"

"$SIM" --model KT102 --id "$LOGGER_ID" --records "$RECORDS" --link "$WORK/tty" \
  --log "$WORK/sim.log" >"$WORK/sim.out" 2>&1 &
PIDS+=($!)
for _ in $(seq 200); do [[ -e "$WORK/tty" ]] && break; sleep 0.1; done
[[ -e "$WORK/tty" ]] || { echo "the simulator did not start" >&2; exit 1; }

# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 300); do [[ -s "$WORK/display" ]] && break; sleep 0.1; done
DISPLAY_NO=$(tr -dc '0-9' <"$WORK/display")
[[ -n "$DISPLAY_NO" ]] || { echo "Xvfb did not start" >&2; cat "$WORK/xvfb.log" >&2; exit 1; }

export DISPLAY=":$DISPLAY_NO" VRX_HOME="$WORK/home" QT_QPA_PLATFORM=xcb \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0 LC_ALL=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

status=0
dbus-run-session -- bash -c '
  "$1" >"$2/vrx.out" 2>&1 &
  APP=$!
  /usr/bin/python3 "$3" "$2/sim.log" "$4" "$5"
  rc=$?
  kill $APP 2>/dev/null
  wait $APP 2>/dev/null
  exit $rc
' _ "$VRX" "$WORK" "$(dirname "$0")/client.py" "$RECORDS" "$LOGGER_ID" || status=$?
if ((status != 0)); then
  echo "---- program output" >&2
  cat "$WORK/vrx.out" >&2 || true
  echo "---- simulator log" >&2
  cat "$WORK/sim.log" >&2 || true
fi
exit $status
