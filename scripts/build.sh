#!/usr/bin/env bash
# Installs what is missing, configures (once) and builds. Extra arguments go to CMake's
# configure step, e.g. -DORVANE_BENCH=ON.
set -euo pipefail
source "$(dirname "$0")/env.sh"

for arg in "$@"; do
  if [ "$arg" = "-DORVANE_FUZZ=ON" ]; then export ORVANE_FUZZ=ON; fi
done
"$root/scripts/install-deps.sh"

if [ ! -f "$build_dir/build.ninja" ] || [ "$#" -gt 0 ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja "$@" >/dev/null
fi
cmake --build "$build_dir" --parallel "$jobs"
