#!/usr/bin/env bash
# Installs what is missing, builds and starts Velmora.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
if [ -x build/src/window/velmora ]; then
  exec build/src/window/velmora "$@"
fi
echo "Built the engine; the window is not part of this build yet." >&2
