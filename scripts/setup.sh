#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, then cross-builds
# the third-party libraries into a cached prefix. Idempotent and quick when
# everything is already there.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools nasm
  wine64 xvfb xauth x11-utils
  googletest cmake ninja-build pkg-config
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
  gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-tools
  ffmpeg sox zip unzip fonts-dejavu-core imagemagick
  zlib1g-dev libdeflate-dev libyuv-dev libtag1-dev
  lame id3v2 vorbis-tools flac musepack-tools mediainfo
  dpkg-dev python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

"$here/build-deps.sh"
