#!/usr/bin/env bash
# Plays the building puzzle headless under valgrind (memcheck): taps, drags, a Shift turn, a restart and
# the back key, over about twenty seconds of game time. Fails on any memory error or on memory that is
# definitely lost; prints valgrind's summary.
#   scripts/valgrind.sh [scene, default "Test Building"] [preset, default ci]
set -euo pipefail
cd "$(dirname "$0")/.."
scene=${1:-Test Building}
preset=${2:-ci}
scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${NETFOLD_BUILD_JOBS:-6}" --target netfold
out=build/$preset/valgrind
mkdir -p "$out"
script=$out/play.txt
{
  echo "# taps on the library and the table, drags across the nets, a Shift turn, a restart, the back key"
  f=30
  for y in 200 360 520; do
    for x in 150 450 640 830 1100; do
      echo "$f mouse_down $x $y"; echo "$((f + 2)) mouse_up $x $y"
      echo "$((f + 20)) touch_down 0 $x $y"
      for s in 1 2 3 4 5 6; do echo "$((f + 20 + s * 2)) touch_move 0 $((x + s * 25)) $((y + s * 30))"; done
      echo "$((f + 34)) touch_up 0 $((x + 150)) $((y + 180))"
      f=$((f + 60))
    done
  done
  echo "$f key_down leftshift"; echo "$((f + 1)) mouse_down 790 240"
  for s in 1 2 3 4 5; do echo "$((f + 1 + s * 3)) mouse_move $((790 - s * 30)) $((240 + s * 30))"; done
  echo "$((f + 20)) mouse_up 640 390"; echo "$((f + 21)) key_up leftshift"
  echo "$((f + 60)) key_down r"; echo "$((f + 61)) key_up r"
  echo "$((f + 300)) touch_down 1 640 360"; echo "$((f + 302)) touch_down 2 700 300"
  echo "$((f + 310)) touch_up 1 640 360"; echo "$((f + 312)) touch_cancel 2"
  echo "$((f + 400)) key_down escape"; echo "$((f + 401)) key_up escape"
  echo "$((f + 460)) quit"
} >"$script"
log=$out/memcheck.log
status=0
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --error-exitcode=3 --num-callers=40 --log-file="$log" \
  "build/$preset/netfold" --headless --no-audio --scene "$scene" --fixed-step 0.016666 --script "$script" \
  --data-dir "$out/data" >/dev/null 2>&1 || status=$?
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable" "$log" | sed 's/^==[0-9]*== */valgrind: /'
if [ $status -ne 0 ]; then
  echo "valgrind: faults found (exit $status), see $log"
  exit 1
fi
echo "valgrind: \"$scene\" played without memory errors or lost memory"
