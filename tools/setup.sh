#!/usr/bin/env bash
# Installs what Tovane's builds, demo and tests need, by Debian package name.
# Usage: tools/setup.sh [demo|test]   (demo: the native build and the tools
# that make demo volumes; test: everything, the Windows build and Wine too)
set -euo pipefail
what=${1:-test}

demo_packages=(
  cmake ninja-build g++ pkg-config libglib2.0-dev shared-mime-info
  mtools dosfstools ntfs-3g ntfs-3g-dev faketime tzdata unzip xxd fdisk
)
test_packages=(
  "${demo_packages[@]}"
  googletest libgtest-dev libbenchmark-dev sleuthkit python3 openssl
  exfatprogs exfat-fuse fuse3 gdisk e2fsprogs
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth imagemagick fonts-noto-cjk fonts-wine osslsigncode
  ffmpeg python3-docx
)

if [ "$what" = demo ]; then packages=("${demo_packages[@]}"); else packages=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
