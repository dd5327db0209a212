#!/usr/bin/env bash
# Installs what is missing, builds Varlo with its tests and runs them all:
# first a normal build (build/), then a build under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/). Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash tools/install_deps.sh

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARLO_SANITIZE=ON -DVARLO_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")
