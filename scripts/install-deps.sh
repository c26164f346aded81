#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the screenshots need, and only those
# that are missing. Runs apt-get update once, and only when something is to be installed.
set -euo pipefail

packages=(
  g++ clang clang-format cmake ninja-build make git
  libgtest-dev libbenchmark-dev
  qt6-base-dev libcli11-dev libboost-dev
  libclang-rt-14-dev
  python3 fonts-dejavu-core xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
