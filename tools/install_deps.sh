#!/usr/bin/env bash
# Installs, with apt-get, every Debian package that building Varlo and running
# its tests needs, skipping those already present. Run as root (or with sudo).
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build ccache pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev
  libqhull-dev
  zlib1g-dev libminizip-dev libssl-dev openssl
  rapidjson-dev
  zip python3 coreutils
  libxml2-utils gettext
  clang libclang-rt-14-dev clang-format
  lld
  libglew-dev libgl-dev libgl1-mesa-dri libx11-dev xvfb x11-utils glslang-tools
  libpng-dev libjpeg62-turbo-dev libwebp-dev imagemagick webp libjpeg-turbo-progs
  libasound2-dev libpulse-dev pulseaudio pulseaudio-utils
  libxinerama-dev libxcursor-dev xclip xdotool
  lua5.4 liblua5.4-dev luajit
  libbox2d-dev
  libvorbis-dev libogg-dev vorbis-tools
  libmpcdec-dev musepack-tools
  libspeex-dev speex
  libopenmpt-dev openmpt123
  libmeshoptimizer-dev
  libbullet-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
