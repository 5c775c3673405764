#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite. Extra arguments go to
# ctest (for example -L marketdata).
set -euo pipefail
source "$(dirname "$0")/env.sh"

"$root/scripts/build.sh"
cd "$build_dir"
status=0
ctest --output-on-failure --parallel "$jobs" "$@" || status=$?

# A skipped test function leaves its test passed (a test whose initTestCase skipped is
# reported "Skipped" by ctest itself): every skip of the run is listed here with its reason,
# so that no proof goes missing unseen.
log="$build_dir/Testing/Temporary/LastTest.log"
skips=$(grep -E '^SKIP   : ' "$log" 2>/dev/null || true)
if [ -n "$skips" ]; then
  echo
  echo "Skipped test functions ($(printf '%s\n' "$skips" | wc -l)):"
  printf '%s\n' "$skips" | sed 's/^SKIP   : /  /'
fi
exit "$status"
