#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests run headless with a throw-away HOME and XDG folders,
# so they never touch the real user's settings or files.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build_dir=${RIVOLA_BUILD_DIR:-$root/build}

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/rivola-test.XXXXXX")
trap 'chmod -R u+rwX "$sandbox" 2>/dev/null; rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox"/{home,config,data,cache,runtime}
chmod 700 "$sandbox/runtime"
export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
export XDG_CACHE_HOME=$sandbox/cache XDG_RUNTIME_DIR=$sandbox/runtime
export QT_QPA_PLATFORM=offscreen

cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" "$@"
