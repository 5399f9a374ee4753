#!/usr/bin/env bash
# Sets up, builds and starts Rivola.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
program=${RIVOLA_BUILD_DIR:-$root/build}/Kestrum/Rivola/Rivola1

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  cat >&2 <<MSG
No display found, so Rivola cannot open its window here. To run it headless, use one of:
  xvfb-run -a $program                         (a virtual X display)
  QT_QPA_PLATFORM=offscreen $program           (no display at all)
MSG
  exit 1
fi
exec "$program" "$@"
