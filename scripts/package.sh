#!/usr/bin/env bash
# Builds the release game and makes dist/netfold/, a folder that runs from anywhere (the game, its
# content and the libraries it loads), and dist/netfold-linux-<arch>.tar.gz of it. Checks that the folder
# starts from another directory and draws its first frames.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
rm -rf dist/netfold
cmake --install build/release --prefix dist/netfold
tar -C dist -czf "dist/netfold-linux-$(uname -m).tar.gz" netfold
# The packaged game must find its content beside itself, from any working directory.
(cd / && "$OLDPWD/dist/netfold/netfold" --headless --frames 30 --no-audio --data-dir "$(mktemp -d)" >/dev/null)
echo "dist/netfold and dist/netfold-linux-$(uname -m).tar.gz are ready"
