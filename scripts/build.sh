#!/usr/bin/env bash
# Configures and builds Rivola into build/ (programs land in build/Kestrum/Rivola/).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${RIVOLA_BUILD_DIR:-$root/build}
build_type=${RIVOLA_BUILD_TYPE:-RelWithDebInfo}

if [[ ! -f $build_dir/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
fi
cmake --build "$build_dir" --parallel "$(nproc)"
