# Sourced by the build scripts: where the build goes and how ccache is set up so that it
# also hits in a fresh clone in another folder (CI's case): paths below the clone are hashed
# relative to it, and no compile line or precompiled header names the clone's folder, so all
# but the Qt resource files (which carry the files' times) hit (doc/building.md); the build
# check tst_compilepaths fails when a compile line names it.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ORVANE_BUILD_DIR:-$root/build}
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
jobs=${ORVANE_JOBS:-$(nproc)}
