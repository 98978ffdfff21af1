#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds.
# Usage: tools/setup.sh BUILD_DIR [extra cmake arguments...]; TRAM_JOBS limits the build jobs,
# TRAM_PACKAGES adds Debian packages to install.
set -euo pipefail
source "$(dirname "$0")/jobs.sh"
jobs=$(tram_jobs)

packages=(build-essential cmake ninja-build pkg-config
          libsdl2-dev libepoxy-dev libglm-dev nlohmann-json3-dev libsqlite3-dev libstb-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          libgl1-mesa-dri libegl-mesa0 libegl1 libgles2)
# TRAM_PACKAGES names more, for a build that needs them (clang).
read -r -a extra <<< "${TRAM_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" --parallel "$jobs"
