#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite. Extra arguments go to
# ctest (for example -L marketdata).
set -euo pipefail
source "$(dirname "$0")/env.sh"

"$root/scripts/build.sh"
cd "$build_dir"
ctest --output-on-failure --parallel "$jobs" "$@"
