#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Nivostat needs.
set -euo pipefail
case "${1:-}" in
    -h | --help)
        sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"
        exit 0
        ;;
esac
if [ $# -gt 0 ]; then
    echo "$(basename "$0"): unknown argument $1 (it takes none; --help tells what it does)" >&2
    exit 2
fi
packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-declarative-dev
    qt6-speech-dev qt6-multimedia-dev qtkeychain-qt6-dev libgl-dev
    libplist-dev libcurl4-openssl-dev zlib1g-dev libproxy-dev python3 python3-dev
    qt6-svg-dev qt6-speech-flite-plugin python3-aiosmtpd python3-pyftpdlib openssl
    ghostscript libsystemd-dev
    help2man desktop-file-utils appstream lintian bash-completion dpkg-dev
    libmosquitto-dev mosquitto mosquitto-clients
    clang-format
    xvfb dbus at-spi2-core python3-pyatspi
)
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${packages[@]}"
