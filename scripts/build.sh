#!/usr/bin/env bash
# Installs what is missing, configures (once) and builds. Extra arguments go to CMake's
# configure step, e.g. -DORVANE_BENCH=ON.
set -euo pipefail
source "$(dirname "$0")/env.sh"

# The optional builds need packages of their own: Google Benchmark for the benchmarks, clang
# and its sanitizer runtime for the fuzz and the sanitizer builds.
for arg in "$@"; do
  case "$arg" in
    -DORVANE_FUZZ=ON|-DORVANE_SANITIZE=ON) export ORVANE_FUZZ=ON ;;
    -DORVANE_BENCH=ON) export ORVANE_BENCH=ON ;;
  esac
done
"$root/scripts/install-deps.sh"

if [ ! -f "$build_dir/build.ninja" ] || [ "$#" -gt 0 ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja "$@" >/dev/null
fi
cmake --build "$build_dir" --parallel "$jobs"
