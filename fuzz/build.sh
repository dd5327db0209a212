#!/usr/bin/env bash
# Configures and builds the libFuzzer targets in build-fuzz/ (clang, the
# engine libraries with the fuzzer's coverage hooks, AddressSanitizer and
# UndefinedBehaviorSanitizer; no tests, no benchmarks). Runs no fuzzer: see
# fuzz/run.sh for that, and fuzz/run_corpus.sh for one pass over every
# target's seeds. VARLO_FUZZ_OPT sets the optimisation (default -O1, for
# fuzzing speed; CI, which only builds the targets and runs their seeds,
# passes -O0, which compiles in half the time).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
jobs=${JOBS:-$(nproc)}
opt=${VARLO_FUZZ_OPT:--O1}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVARLO_BUILD_FUZZ=ON -DVARLO_BUILD_TESTS=OFF -DVARLO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$opt -DNDEBUG"
cmake --build build-fuzz -j "$jobs"
