#!/usr/bin/env bash
# Installs what the program needs (Debian 12, as root), builds it and starts the
# simulated-bus program: the program itself over a simulated USB-to-DALI interface with a
# demo bus behind it, so every screen can be tried without hardware. It needs a desktop
# session (an X11 or Wayland display).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config qtbase5-dev qtbase5-dev-tools libusb-1.0-0-dev
          fonts-wqy-microhei)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target lumora lumora-sim
# The program keeps its settings in its working folder and finds its licence text there.
cd build/bin
exec ./lumora-sim "$@"
