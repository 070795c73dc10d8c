#!/usr/bin/env bash
# Speaks one line of assets/voice/lines.txt as its host: festival says the words, sox gives the host its
# robot timbre, and the result is written as Ogg Vorbis together with the phoneme timings the lip-sync
# rows are made from.
#
#   speak.sh FESTIVAL SOX LINE_FILE WORK_DIR OUT.ogg OUT.timing
#
# LINE_FILE holds three lines: the festival voice, the sox effects, the words.
# OUT.timing: "length <seconds of the Ogg clip>", then one "<end time in the clip> <phone>" per phone.
set -euo pipefail
set -f  # the effects are split into words, never expanded as file names

festival=$1 sox=$2 line_file=$3 work=$4 ogg=$5 timing=$6
mkdir -p "$work" "$(dirname "$ogg")" "$(dirname "$timing")"
name=$(basename "$ogg" .ogg)

{ read -r voice; read -r effects; read -r words; } < "$line_file"
case $voice in
  *[!A-Za-z0-9_]*|"") echo "speak.sh: $line_file: bad festival voice '$voice'" >&2; exit 1 ;;
esac

# Festival reads the words as a Scheme string: only backslashes and double quotes need escaping.
escaped=${words//\\/\\\\}
escaped=${escaped//\"/\\\"}
cat > "$work/$name.scm" <<SCM
(voice_$voice)
(set! utt (utt.synth (Utterance Text "$escaped")))
(utt.save.wave utt "$work/$name.raw.wav" 'riff)
(utt.save.segs utt "$work/$name.segs")
SCM
"$festival" -b "$work/$name.scm"
[ -s "$work/$name.raw.wav" ] || { echo "speak.sh: festival said nothing for $name" >&2; exit 1; }

# shellcheck disable=SC2086  # effects are meant to be split into words
"$sox" -q "$work/$name.raw.wav" -c 1 "$work/$name.shaped.wav" $effects rate 32000
# Every clip at the same loudness, its loudest moment no higher than -3.5 dBFS, so no line is harder to
# hear than another and the two hosts sound equally near.
read -r peak rms < <("$sox" "$work/$name.shaped.wav" -n stats 2>&1 |
  awk '/^Pk lev dB/ { p = $4 } /^RMS lev dB/ { r = $4 } END { print p, r }')
gain=$(awk -v p="$peak" -v r="$rms" 'BEGIN { g = -18 - r; if (p + g > -3.5) g = -3.5 - p; printf "%.2f", g }')
"$sox" -q "$work/$name.shaped.wav" "$work/$name.wav" gain "$gain"
"$sox" -q "$work/$name.wav" -C 5 "$work/$name.ogg"

# Every effect keeps the clip's shape in time (tempo stretches it evenly), so phone times scale with the
# clip's length.
raw_length=$("$sox" --i -D "$work/$name.raw.wav")
length=$("$sox" --i -D "$work/$name.ogg")
awk -v raw="$raw_length" -v len="$length" '
  BEGIN { printf "length %s\n", len }
  NF >= 3 && $1 ~ /^[0-9.]+$/ { printf "%.4f %s\n", $1 * len / raw, $3 }
' "$work/$name.segs" > "$work/$name.timing.tmp"
mv "$work/$name.timing.tmp" "$timing"
mv "$work/$name.ogg" "$ogg"
