#!/usr/bin/env bash
# Installs what is missing, builds and starts the application. Arguments go to the program
# (e.g. scripts/run.sh --minidump <dump> shows the crash reporter for a dump).
set -euo pipefail
source "$(dirname "$0")/env.sh"

"$root/scripts/build.sh"
program="$build_dir/src/app/orvane"
if [ ! -x "$program" ]; then
  echo "run: $program was not built" >&2
  exit 1
fi

# Without a display (a server, a container) the program runs on a virtual screen, unless
# QT_QPA_PLATFORM says where to run (e.g. QT_QPA_PLATFORM=offscreen).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] \
   && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1600x900x24" "$program" "$@"
fi
exec "$program" "$@"
