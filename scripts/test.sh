#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors) and runs every test, then the
# stress runs: the store kill test, a short fuzz of every fuzz target (its own clang build) and the monkey
# over every shipped scene and every puzzle. Each prints its figures; any fault fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/format.sh --check
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
build/ci/store_kill --runs 300
scripts/fuzz.sh 10
build/ci/monkey --events 100000 --puzzles 3000
