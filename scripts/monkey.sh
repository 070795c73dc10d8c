#!/usr/bin/env bash
# The monkey under the address and undefined-behaviour sanitizers: random touch, mouse and key storms
# with restarts over every shipped scene, checking the game's rules after every frame. Prints the
# events, frames and checks of each scene and in all; any broken rule or sanitizer report fails it.
#   scripts/monkey.sh [events in all, default 1000000] [preset, default asan]
# Then each of the forty puzzles inside the scene "level", NETFOLD_MONKEY_PUZZLE_EVENTS events each
# (default 5000).
set -euo pipefail
cd "$(dirname "$0")/.."
events=${1:-1000000}
preset=${2:-asan}
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${NETFOLD_BUILD_JOBS:-6}" --target monkey
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
  "build/$preset/monkey" --total "$events" --puzzles "${NETFOLD_MONKEY_PUZZLE_EVENTS:-5000}" \
    --seed "${NETFOLD_MONKEY_SEED:-1}"
