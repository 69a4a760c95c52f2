#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. Sourced by run.sh and test.sh.
KORVANE_PACKAGES="build-essential cmake pkg-config ninja-build libbullet-dev libsdl2-dev libsqlite3-dev \
nlohmann-json3-dev libcpp-httplib-dev libssl-dev libglm-dev libstb-dev libtweeny-dev libepoxy-dev libgtest-dev libgmock-dev libbenchmark-dev \
xvfb xauth libgl1-mesa-dri libegl-dev libgles-dev libegl-mesa0 fonts-dejavu-core python3 clang-format \
clang libclang-rt-dev"

korvane_install_deps() {
    local missing=()
    local p
    for p in $KORVANE_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" || {
            echo "apt-get failed to install: ${missing[*]}" >&2
            return 1
        }
    else
        echo "These packages are missing. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}
