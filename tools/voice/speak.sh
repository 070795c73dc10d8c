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
# Every clip at the same loudness (-18 dB RMS) with its loudest moment no higher than -3.5 dBFS, so no
# line is harder to hear than another and the two hosts sound equally near. A voice with sharp peaks
# (Sprocket's) would be held back by them, so a fast limiter with a little look-ahead flattens the peaks
# first; it works 14 dB under full scale, where nothing clips, and the level is trimmed after it until it
# holds.
level() {
  "$sox" "$1" -n stats 2>&1 | awk '/^Pk lev dB/ { p = $4 } /^RMS lev dB/ { r = $4 } END { print p, r }'
}
read -r peak rms < <(level "$work/$name.shaped.wav")
gain=$(awk -v r="$rms" 'BEGIN { printf "%.2f", -18 - r }')
for pass in 1 2 3; do
  "$sox" -q "$work/$name.shaped.wav" "$work/$name.limited.wav" gain "$(awk -v g="$gain" 'BEGIN { print g - 14 }')" \
    compand 0.00005,0.05 2:-90,-90,-20,-20,0,-17.5 0 -90 0.002 gain 14
  read -r peak rms < <(level "$work/$name.limited.wav")
  [ "$pass" = 3 ] || gain=$(awk -v g="$gain" -v r="$rms" 'BEGIN { printf "%.2f", g - 18 - r }')
done
trim=$(awk -v p="$peak" 'BEGIN { g = 0; if (p > -3.5) g = -3.5 - p; printf "%.2f", g }')
"$sox" -q "$work/$name.limited.wav" "$work/$name.wav" gain "$trim"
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
