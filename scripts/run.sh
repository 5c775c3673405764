#!/usr/bin/env bash
# Installs what is missing, builds and starts the application.
set -euo pipefail
source "$(dirname "$0")/env.sh"

"$root/scripts/build.sh"
if [ -x "$build_dir/src/app/orvane" ]; then
  exec "$build_dir/src/app/orvane" "$@"
fi
echo "run: the libraries and tests are built; the program entry (orvane) does not exist yet."
