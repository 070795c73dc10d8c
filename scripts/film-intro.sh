#!/bin/sh
# Films the intro movie: the game plays the scene "Intro Story" off-screen at 25 pictures a second,
# keeping every picture and everything it plays, and the ffmpeg command line makes them into
# intro_large.mp4 (H.264 and AAC, 1280x720). Run by the build; without an off-screen GL context or
# ffmpeg it says so and leaves no movie (the game then goes straight on to the level select).
#
#   scripts/film-intro.sh GAME OUT.mp4 WORK_FOLDER
set -eu
game=$1
out=$2
work=$3
fps=25
seconds=23
frames=$((fps * seconds))

if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "film-intro: ffmpeg is missing (run scripts/install-deps.sh); no intro movie this build" >&2
  exit 0
fi
rm -rf "$work"
mkdir -p "$work/pictures"
i=0
while [ "$i" -lt "$frames" ]; do
  printf '%d screenshot f%05d.png\n' "$i" "$i"
  i=$((i + 1))
done > "$work/film.script"

if ! "$game" --offscreen --scene "Intro Story" --fixed-step 0.04 --frames "$frames" --size 1280x720 \
     --script "$work/film.script" --screenshots "$work/pictures" --capture-audio "$work/sound.wav" \
     --data-dir "$work" --log "$work/film.log" >/dev/null 2>&1; then
  echo "film-intro: the game could not film off-screen (see $work/film.log); no intro movie this build" >&2
  rm -f "$out"
  exit 0
fi
rm -f "$work/pictures/last.png"
ffmpeg -loglevel error -y -framerate "$fps" -i "$work/pictures/f%05d.png" -i "$work/sound.wav" \
  -c:v libx264 -preset veryfast -crf 22 -pix_fmt yuv420p -c:a aac -b:a 128k -shortest \
  -movflags +faststart "$out.part.mp4"
mv "$out.part.mp4" "$out"
rm -rf "$work/pictures"
