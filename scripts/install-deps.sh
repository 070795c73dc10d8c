#!/usr/bin/env bash
# Installs the Debian 12 packages the game, its content tools and its tests need.
# Safe to run again: only missing packages are fetched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format-14
  clang
  libclang-rt-14-dev
  valgrind
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libopenal-dev
  libstb-dev libglm-dev nlohmann-json3-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin espeak-ng sox libsox-fmt-all ffmpeg
  fonts-comfortaa xvfb xauth
  festival
  festvox-us-slt-hts
  festvox-kallpc16k
  fluidsynth
  fluid-soundfont-gm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
