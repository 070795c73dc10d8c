#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exec build/release/netfold "$@"
