#!/usr/bin/env bash
# Installs what is missing, builds and starts the application. Arguments go to the program
# (e.g. scripts/run.sh --minidump <dump> shows the crash reporter for a dump).
#
# scripts/run.sh --simulated [arguments] starts the exchange simulator of the tests first and
# runs the program with a home folder of its own (build/simulated-home) whose settings point
# every exchange endpoint the program reads at the simulator: no network, no accounts.
#
# scripts/run.sh --broker-demo [arguments] starts the broker program (broker type 0), whose
# broker on this machine is the demo broker inside the program (see doc/broker.md).
set -euo pipefail
source "$(dirname "$0")/env.sh"

simulated=0
broker_demo=0
if [ "${1:-}" = "--simulated" ]; then
  simulated=1
  shift
elif [ "${1:-}" = "--broker-demo" ]; then
  broker_demo=1
  shift
fi

"$root/scripts/build.sh"
program="$build_dir/src/startup/program/orvane"
if [ "$broker_demo" = 1 ]; then
  program="$build_dir/src/startup/program/orvane-broker"
fi
if [ ! -x "$program" ]; then
  echo "run: $program was not built" >&2
  exit 1
fi

# Without a display (a server, a container) the program runs on a virtual screen, unless
# QT_QPA_PLATFORM says where to run (e.g. QT_QPA_PLATFORM=offscreen).
launcher=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] \
   && command -v xvfb-run >/dev/null 2>&1; then
  launcher=(xvfb-run -a -s "-screen 0 1600x900x24")
fi

if [ "$simulated" = 0 ]; then
  exec "${launcher[@]}" "$program" "$@"
fi

simulator="$build_dir/tests/e2e/orvane-simulator"
if [ ! -x "$simulator" ]; then
  echo "run: $simulator was not built" >&2
  exit 1
fi
home="$build_dir/simulated-home"
config_dir="$home/.config/Corvexa/Orvane Vexil"
mkdir -p "$config_dir" "$home/.local/share" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"

# The simulator's addresses change at every start, so the settings are written afresh; the
# rest of the home folder (workspace, accounts) stays from one run to the next.
output=$(mktemp)
"$simulator" --catalogue "$root/src/exchanges/clients/rp/symbol_attributes.json" \
  --write-config "$config_dir/config.ini" >"$output" &
simulator_pid=$!
trap 'kill "$simulator_pid" 2>/dev/null; wait "$simulator_pid" 2>/dev/null; rm -f "$output"' EXIT
for _ in $(seq 100); do
  grep -qx ready "$output" && break
  if ! kill -0 "$simulator_pid" 2>/dev/null; then
    echo "run: the simulator did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -qx ready "$output"; then
  echo "run: the simulator did not get ready" >&2
  exit 1
fi
echo "run: simulator $(grep '^control=' "$output" | cut -d= -f2-)"

status=0
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" \
  "${launcher[@]}" "$program" "$@" || status=$?
exit "$status"
