#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour sanitizers) and runs each
# for the given number of seconds (default 60), at most four at a time. Each target starts from a corpus
# seeded with the files the game ships and keeps what it finds under build/fuzz/corpus/<target>.
# Prints one line of figures per target; any crash, leak or timeout fails the run and leaves the input
# that caused it under build/fuzz/findings/<target>/.
#   scripts/fuzz.sh [seconds] [target...]      e.g. scripts/fuzz.sh 600 fuzz_scene
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${NETFOLD_FUZZ_JOBS:-4}
[ "$jobs" -gt 4 ] && jobs=4

scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${NETFOLD_BUILD_JOBS:-6}"

root=build/fuzz
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}
# An allocation too big to make returns null, as it does on a phone; the code checks for that.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in fuzz/fuzz_*.cpp; do targets+=("$(basename "$t" .cpp)"); done
fi

# Seeds: the shipped files of each kind (sources, and the generated content of a ci build when there is one).
seed() {
  local target=$1 dir=$root/corpus/$1
  mkdir -p "$dir"
  local files=()
  case $target in
    fuzz_scene) files=(assets/scenes/*.json tests/common/core/fixtures/*.json build/ci/content/scenes/*.json) ;;
    fuzz_net) files=(assets/nets/*.json assets/nets/solids/*.json tests/folding/net/fixtures/*.json
                     tests/folding/net/fixtures/solids/*.json) ;;
    fuzz_atlas) mapfile -t files < <(find build/ci/content/sprites -name '*.json' 2>/dev/null) ;;
    fuzz_ogg) files=(build/ci/content/sfx/*.ogg) ;;
    fuzz_store)
      printf 'netfold-store 1\nend 0\n' >"$dir/seed-empty"
      printf 'netfold-store 1\nLevel 0-0Time\t7\nLevel 7-4Time\t112\nend 2\n' >"$dir/seed-two"
      printf 'netfold-store 1\r\nLevel 0-0Time\t-1\r\nend 1' >"$dir/seed-crlf" ;;
    fuzz_script)
      printf '# a drag\n2 mouse_down 10 20\n3 mouse_move 30 20\n4 mouse_up 30 20\n4 screenshot a.png\n' >"$dir/seed-mouse"
      printf '5 touch_down 1 5 5\n6 touch_move 1 50 5\n7 touch_up 1 50 5\n8 touch_cancel 2\n9 key_down leftshift\n10 key_up leftshift\n11 quit\n' >"$dir/seed-touch" ;;
  esac
  # Sounds the game would make, for the decoders, when sox is there.
  if command -v sox >/dev/null; then
    case $target in
      fuzz_wav)
        sox -q -n -r 22050 -c 1 -b 16 "$dir/seed-mono16.wav" synth 0.05 sine 440 2>/dev/null || true
        sox -q -n -r 44100 -c 2 -b 8 "$dir/seed-stereo8.wav" synth 0.05 sine 440 2>/dev/null || true
        sox -q -n -r 44100 -c 1 -e floating-point -b 32 "$dir/seed-float.wav" synth 0.05 sine 440 2>/dev/null || true ;;
      fuzz_ogg) sox -q -n -r 22050 -c 1 "$dir/seed-short.ogg" synth 0.05 sine 440 2>/dev/null || true ;;
    esac
  fi
  # Inputs that once found a fault stay in the repository and are played first.
  [ -d "fuzz/regressions/$target" ] && files+=(fuzz/regressions/"$target"/*)
  for f in "${files[@]}"; do
    [ -f "$f" ] && cp -f "$f" "$dir/seed-$(basename "$f" | tr ' ' '_')"
  done
  return 0
}

run() {
  local target=$1 corpus=$root/corpus/$1 findings=$root/findings/$1 log=$root/logs/$1.log
  mkdir -p "$findings" "$(dirname "$log")"
  local status=0
  # Inputs up to 64 KiB (scenes and nets are a few KiB); a unit taking 25 s is a fault (a hang).
  "$root/$target" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
  local runs corpus_size
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo 0)
  corpus_size=$(find "$corpus" -type f | wc -l)
  if [ $status -eq 0 ]; then
    printf 'fuzz %-12s %6ss  %10s runs  corpus %5s  no faults\n' "$target" "$seconds" "$runs" "$corpus_size"
  else
    printf 'fuzz %-12s %6ss  %10s runs  corpus %5s  FAULT (exit %s), see %s and %s\n' \
      "$target" "$seconds" "$runs" "$corpus_size" "$status" "$log" "$findings"
    grep -E '^==[0-9]+==ERROR|SUMMARY|runtime error|deadly signal|Test unit written' "$log" | head -5 | sed 's/^/    /'
  fi
  return $status
}
set +e

for t in "${targets[@]}"; do seed "$t"; done
mkdir -p "$root/logs"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (run "$t"; echo $? >"$root/logs/$t.status") &
done
wait
failed=0
for t in "${targets[@]}"; do
  [ "$(cat "$root/logs/$t.status" 2>/dev/null || echo 1)" = 0 ] || failed=$((failed + 1))
done
echo "fuzz: ${#targets[@]} targets, ${seconds} s each, ${failed} with faults"
[ $failed -eq 0 ]
