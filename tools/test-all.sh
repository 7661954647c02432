#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root), then configures, builds and runs
# every test twice: a normal build, and a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# xvfb and xauth: the end-to-end tests run the program in an X server of their own (xvfb-run);
# openbox: one of them runs it under a window manager; the font draws the program's Chinese
# texts in their screenshots.
packages=(cmake g++ make pkg-config qtbase5-dev qtbase5-dev-tools libusb-1.0-0-dev
          xvfb xauth openbox fonts-wqy-microhei)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"

run_build() {
    local dir=$1; shift
    cmake -S . -B "$dir" "$@"
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== normal build =="
run_build build
echo "== sanitizer build (ASan + UBSan) =="
run_build build-asan -DLUMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
