#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the screenshots need, and only those
# that are missing. Runs apt-get update once, and only when something is to be installed.
set -euo pipefail

packages=(
  # build, tests, benchmarks, fuzzing
  g++ clang clang-format clang-tidy cmake cmake-format ninja-build make git
  libgtest-dev libbenchmark-dev
  qt6-base-dev libcli11-dev libboost-dev
  libclang-rt-14-dev
  python3 fonts-dejavu-core xvfb xauth
  # the Python module and its tests and example
  pybind11-dev python3-dev python3-numpy python3-pytest python3-matplotlib python3-shapely
  # the windows' translations
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  # installing and packaging, and their validators
  dpkg-dev fakeroot file lintian desktop-file-utils appstream librsvg2-bin man-db
  # driving the real windows for screenshots
  openbox xdotool x11-utils imagemagick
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
