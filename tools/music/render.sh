#!/usr/bin/env bash
# Renders one music score with real instruments: the score becomes General MIDI (tools/music), fluidsynth
# plays it with a GM soundfont, sox cuts out the loop and brings it to the loudness every track shares,
# and writes Ogg Vorbis.
#
#   render.sh MUSIC FLUIDSYNTH SOUNDFONT SOX SCORE INSTRUMENTS WORK_DIR OUT.ogg
set -euo pipefail
music=$1 fluidsynth=$2 soundfont=$3 sox=$4 score=$5 instruments=$6 work=$7 ogg=$8
name=$(basename "$score" .score)
mkdir -p "$work" "$(dirname "$ogg")"

read -r first count < <("$music" "$score" "$instruments" "$work/$name.mid")
"$fluidsynth" -n -i -q -C 0 -R 1 -g 0.4 -r 44100 -T wav -F "$work/$name.raw.wav" "$soundfont" "$work/$name.mid" \
  > "$work/$name.fluidsynth.log" 2>&1 || { cat "$work/$name.fluidsynth.log" >&2; exit 1; }
"$sox" -q "$work/$name.raw.wav" "$work/$name.cut.wav" trim "${first}s" "${count}s"

# Every track sits at the same average loudness, with its loudest moment no higher than -3 dBFS.
read -r peak rms < <("$sox" "$work/$name.cut.wav" -n stats 2>&1 |
  awk '/^Pk lev dB/ { p = $4 } /^RMS lev dB/ { r = $4 } END { print p, r }')
gain=$(awk -v p="$peak" -v r="$rms" 'BEGIN { g = -19 - r; if (p + g > -3) g = -3 - p; printf "%.2f", g }')
"$sox" -q "$work/$name.cut.wav" -C 5 "$work/$name.ogg" gain "$gain"
mv "$work/$name.ogg" "$ogg"
