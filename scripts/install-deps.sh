#!/usr/bin/env bash
# Installs what the build needs and is not yet on this machine. Idempotent and quiet
# when everything is present: apt-get update runs only when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev libqt5sql5-sqlite libqt5websockets5-dev qtdeclarative5-dev
  qtmultimedia5-dev libqt5multimedia5-plugins libqt5svg5-dev
  qttools5-dev qttools5-dev-tools
  libqwt-qt5-dev libbotan-2-dev zlib1g-dev libboost-dev libboost-date-time-dev
  # The web API's HTTP server parses requests with it.
  libhttp-parser-dev
  xvfb xauth tzdata ca-certificates
  # import takes the pictures of the program's screen in the end-to-end tests; xdotool
  # moves the mouse, clicks and types in the drawing and alert ones.
  imagemagick xdotool
  # The build check runs scripts/make-sounds.py --check (the standard library only).
  python3
)
if [ "${ORVANE_BENCH:-}" = "ON" ]; then
  packages+=(libbenchmark-dev)
fi
# libFuzzer and the sanitizers' runtime come with clang; only the fuzz and sanitizer builds
# need them.
if [ "${ORVANE_FUZZ:-}" = "ON" ]; then
  packages+=(clang libclang-rt-14-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# npm only fetches the TA-Lib sources; a machine may carry its own Node.js outside Debian's
# packages, which conflicts with Debian's npm, so the command decides.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$(dirname "$0")/fetch-talib.sh"
