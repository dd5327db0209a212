#!/usr/bin/env bash
# Installs what is missing, builds Varlo with its tests and runs them all:
#   build/       optimised (-O2) as shipped: the program, the end-to-end and
#                pixel tests; the benchmarks are only built (unoptimised)
#   build-asan/  AddressSanitizer and UndefinedBehaviorSanitizer, every test
#   build-tsan/  ThreadSanitizer, the suites that start threads
#   build-fuzz/  the fuzz targets (fuzz/build.sh, clang), each run once on
#                every input of its seed corpus, then the method walk fuzzed
#                for 90 s (fuzz/run_corpus.sh)
# Fails when a build fails, a test fails or a sanitizer reports. These
# directories are set up for CI's cold runs (no debug information in build/,
# unity batches); for day-to-day work use a build directory of your own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Seconds per stage, printed at the end, and after a failure too.
stage_names=()
stage_secs=()
stage() {
	local name=$1 start=$SECONDS
	shift
	echo "==> $name"
	"$@"
	stage_names+=("$name")
	stage_secs+=($((SECONDS - start)))
}
summary() {
	local i
	echo "==> seconds per stage"
	for i in "${!stage_names[@]}"; do
		printf '  %-11s %5d\n' "${stage_names[$i]}" "${stage_secs[$i]}"
	done
}
trap summary EXIT

stage install bash tools/install_deps.sh

# The tree's one style (banners, include guards, nullptr, clang-format's
# layout): seconds, and first, so a file out of style fails before any build.
stage style bash tools/style_apply.sh --check

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export VARLO_UNITY=ON
jobs=$(nproc)
# The end-to-end tests spend part of their time waiting on the program's
# frames and sound as they play out in real time: two entries more than
# there are cores keep the cores busy through those waits (on two cores,
# 91 s down to 63 for the optimised build's tests, 499 down to 461 for the
# sanitizer build's, 48 down to 39 for the ThreadSanitizer suites). Their
# time limits allow for the cores being shared.
test_jobs=$((jobs + 2))

configure_build() {
	local dir=$1
	shift
	cmake -S . -B "$dir" -G Ninja -DVARLO_UNITY=ON "$@"
	cmake --build "$dir" -j "$jobs"
}

# Adds up the counts of every ctest run for the closing line.
passed=0
failed=0
run_tests() {
	local dir=$1 parallel=$2 log line total bad
	shift 2
	log=$(mktemp)
	(cd "$dir" && env "$@" ctest --output-on-failure -j "$parallel") | tee "$log" || { rm -f "$log"; return 1; }
	line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
	rm -f "$log"
	total=${line##* }
	bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
	passed=$((passed + total - bad))
	failed=$((failed + bad))
}

# The optimised build as shipped, without the debug information nobody
# reads in CI: the program and the tests that check it as a whole (the unit
# tests run in the sanitizer build below, which builds them more cheaply).
stage build configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
	-DVARLO_TEST_SET=shipped -DVARLO_BENCH_BUILD_CHECK=ON
stage tests run_tests build "$test_jobs"

# -O0 compiles in two thirds of the time -O1 takes under AddressSanitizer,
# and the tests, short as they are, hardly run slower; -g1 gives the reports
# their source lines. intercept_tls_get_addr=0: the leak checker keeps no
# ranges of its own for the threads' dynamic thread-local blocks (glibc's
# are heap blocks, which it scans as such); in a few runs in a hundred of
# the program on the GL driver one of those ranges was garbage by exit,
# and the checker's tracer crashed reading it.
stage asan-build configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	-DVARLO_SANITIZE=ON -DVARLO_BUILD_BENCH=OFF
stage asan-tests run_tests build-asan "$test_jobs" \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Only the suites that start threads (VARLO_THREAD_SUITES of
# tests/CMakeLists.txt); any report fails the test, except those inside
# the GL driver (tests/tsan_suppressions.txt). Unoptimised, the build
# takes 60% of the time -O1 takes, and the suites still run in seconds.
stage tsan-build configure_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG" \
	-DVARLO_TSAN=ON -DVARLO_BUILD_BENCH=OFF
stage tsan-tests run_tests build-tsan "$test_jobs" \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan_suppressions.txt

# The fuzz targets must build, start, and pass their seeds and the inputs
# kept because they once found a fault; then the walk over every bound
# method alone is fuzzed, for 90 s (fuzz/run_corpus.sh).
if [ -f fuzz/build.sh ]; then
	stage fuzz-build env VARLO_FUZZ_OPT=-O0 bash fuzz/build.sh
	stage fuzz-run bash fuzz/run_corpus.sh
fi

trap - EXIT
summary
echo "tests: $passed passed, $failed failed"
