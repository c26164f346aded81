#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the screenshots need, and only those
# that are missing. Runs apt-get update once, and only when something is to be installed.
set -euo pipefail

packages=(
  # build, tests, benchmarks, fuzzing
  g++ clang clang-format clang-tidy cmake cmake-format ninja-build make git
  libgtest-dev libbenchmark-dev
  qt6-base-dev libcli11-dev libboost-dev nlohmann-json3-dev
  libclang-rt-14-dev
  python3 fonts-dejavu-core xvfb xauth
  # the Python module and its tests and example
  pybind11-dev python3-dev python3-numpy python3-pytest python3-matplotlib python3-shapely
  # the JSON contract's check
  python3-jsonschema bash-completion
  # the Python package's optional parts, its types and its pip build, and the shapes it is tried on
  python3-pandas python3-distributed python3-mypy python3-setuptools python3-wheel python3-pip
  python3-venv python3-skimage python3-opencv
  # layers: GeoPandas with GeoPackage through Fiona, and the sample layers of GeoPandas and sf
  python3-geopandas python3-fiona r-cran-sf
  # a decimal-comma locale made by localedef for a test of the drawings' number text
  locales
  # the windows' translations
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  # installing and packaging, and their validators
  dpkg-dev fakeroot file lintian desktop-file-utils appstream librsvg2-bin man-db
  # the installed C++ library's pkg-config file, used by its test
  pkgconf
  # driving the real windows for screenshots
  openbox xdotool x11-utils imagemagick
  # the layout notes' picture of the libraries (scripts/dependency-graph.sh)
  graphviz
)

# How long apt-get waits for another package job to let go of dpkg's lock, in seconds; and how
# often an update tries again while another job holds the package lists (it does not wait).
lock_wait=600
update_tries=60
update_pause=10

# Installed, also while its triggers are pending or awaited for a few seconds after another
# install (want "install" or "hold", no error flag).
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  [[ $status =~ ^(install|hold)\ ok\ (installed|triggers-pending|triggers-awaited)$ ]]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: packages missing: ${missing[*]}; installing them needs root and" \
      "there is no sudo, so run as root: apt-get install -y --no-install-recommends" \
      "${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi

update() {
  local try errors status
  for ((try = 1; ; try++)); do
    status=0
    errors=$("${sudo[@]}" apt-get update -qq -o DPkg::Lock::Timeout=$lock_wait 2>&1 >/dev/null) ||
      status=$?
    [[ -z $errors ]] || echo "$errors" >&2
    [[ $status -eq 0 ]] && return 0
    [[ $errors == *"Could not get lock"* && $try -lt $update_tries ]] || return $status
    sleep $update_pause
  done
}

echo "Installing: ${missing[*]}"
update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=$lock_wait "${missing[@]}"
