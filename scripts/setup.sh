#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Corvanel needs.
# Idempotent: when everything is present it installs nothing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-httpserver-dev
    qt6-image-formats-plugins
    fonts-noto-color-emoji
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
    qml6-module-qtquick-templates qml6-module-qtquick-shapes qml6-module-qtquick-window
    qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtqml qml6-module-qtqml-models
    qml6-module-qtqml-workerscript qml6-module-qttest qml6-module-qt5compat-graphicaleffects
    libqt6sql6-sqlite qcoro-qt6-dev qtkeychain-qt6-dev
    xvfb xauth
    poppler-utils sqlite3 curl
    dbus-daemon
    gnome-keyring
    xdotool
    appstream desktop-file-utils dpkg-dev file
)

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "This script installs Debian packages. On another system install Qt 6.4 or newer"
    echo "(Core, Network, Sql with SQLite, Quick, Quick Controls, Shapes, Dialogs, Svg, DBus, HttpServer,"
    echo "Test, QuickTest), QCoro 0.8 for Qt 6, QtKeychain for Qt 6, CMake 3.25+, Ninja, a C++20"
    echo "compiler, and Xvfb for the end-to-end tests."
    exit 1
fi

missing=()
for p in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
