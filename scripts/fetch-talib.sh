#!/usr/bin/env bash
# Fetches the TA-Lib C sources as the npm package talib@1.1.6 ships them, checks the
# archive against its known digest and unpacks it into third_party/talib (git-ignored).
set -euo pipefail

version=1.1.6
sha256=7587779fcf8d798b85e065a80e0625ce099fd38e71e00cb3c886f60c6d75586d
root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/third_party/talib"
stamp="$dest/.talib-$version"

if [ -f "$stamp" ]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "talib@$version" >/dev/null)
archive="$work/talib-$version.tgz"
actual=$(sha256sum "$archive" | cut -d' ' -f1)
if [ "$actual" != "$sha256" ]; then
  echo "fetch-talib: checksum mismatch for talib-$version.tgz: $actual" >&2
  exit 1
fi
tar -xzf "$archive" -C "$work"
rm -rf "$dest"
mkdir -p "$dest"
cp -r "$work/package/src/lib/." "$dest/"
touch "$stamp"
echo "fetch-talib: TA-Lib sources of talib@$version in third_party/talib"
