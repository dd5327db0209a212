#!/usr/bin/env bash
# Installs what is missing, builds Varlo with its tests and runs them all:
#   build/       optimised (-O2) as shipped: the program, the end-to-end and
#                pixel tests, then each test program once whole with its
#                tests shuffled; the benchmarks are only built (unoptimised)
#   build-asan/  AddressSanitizer and UndefinedBehaviorSanitizer, every test
#   build-tsan/  ThreadSanitizer, the suites that start threads
#                (in both, then, the cross-thread suites and the soak again
#                with the schedule perturbed: core/os/schedule_perturb.h)
#   build-fuzz/  the fuzz targets (fuzz/build.sh, clang), each run once on
#                every input of its seed corpus, then the method walk fuzzed
#                for 90 s (fuzz/run_corpus.sh)
# Fails when a build fails, a test fails or a sanitizer reports, and when a
# test of a sanitizer build skips for want of an instrument that build
# carries. These directories are set up for CI's cold runs (no debug
# information in build/, unity batches); for day-to-day work use a build
# directory of your own.
#
#   bash tools/test.sh --count <ctest output> <LastTest.log> [instrument...]
# only counts one ctest run as a test stage does (run_tests below), with
# the closing line, and fails as that stage would with those instruments.
set -euo pipefail

# ---- skipped tests ----
# A skip comes in one of two ways. A GoogleTest case that skips prints
# "<file>:<line>: Skipped", its reason, then "[  SKIPPED ] <case> (<n> ms)";
# ctest shows it only when the entry is that one case (the end-to-end
# cases), and most entries are whole suites, which pass with a case
# skipped inside. So the cases are read from ctest's record of every
# entry's output (Testing/Temporary/LastTest.log); an entry ctest itself
# lists as skipped ("<n> - <name> (Skipped)") counts as one skip more only
# when no case of its own skipped (its skip return code, say). A case that
# skips for want of an instrument gives the reason "missing instrument
# <key>: ..." (tests/support/instruments.h).
#
# Prints the count and one line per skip, "<entry>: <case>: <reason>";
# fails when a reason names one of the instruments given after the logs.
count_skips() {
	local ctest_out=$1 last_test=$2 listing count key missing=
	shift 2
	[ -f "$last_test" ] || last_test=/dev/null
	listing=$(awk '
		phase == 1 {
			if ($0 ~ /^[ \t]+[0-9]+ - .* \(Skipped\)$/) {
				name = $0
				sub(/^[ \t]+[0-9]+ - /, "", name)
				sub(/ \(Skipped\)$/, "", name)
				skipped_entry[name] = 1
			}
			next
		}
		/^[0-9]+\/[0-9]+ Test: / {
			entry = $0
			sub(/^[0-9]+\/[0-9]+ Test: /, "", entry)
			in_reason = 0
			next
		}
		/^\[ RUN      \] / { in_reason = 0; next }
		/: Skipped$/ { in_reason = 1; reason = ""; next }
		/^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ {
			print entry ": " $4 ": " (in_reason && reason != "" ? reason : "(no reason given)")
			cased[entry] = 1
			in_reason = 0
			next
		}
		in_reason && reason == "" { reason = $0 }
		END {
			for (name in skipped_entry)
				if (!(name in cased))
					print name ": (skipped by ctest)"
		}
	' phase=1 "$ctest_out" phase=2 "$last_test" | sort)
	count=0
	[ -z "$listing" ] || count=$(wc -l <<<"$listing")
	echo "==> $count skipped"
	[ -z "$listing" ] || sed 's/^/  /' <<<"$listing"
	skipped=$((skipped + count))
	stage_skipped=$count
	for key in "$@"; do
		if grep -q ": missing instrument $key: " <<<"$listing"; then
			missing+=" $key"
		fi
	done
	if [ -n "$missing" ]; then
		echo "==> skipped for want of an instrument this build must carry:$missing (have its sanitizer options lost it?)"
		return 1
	fi
}

# Seconds per stage, and the skips of a test stage, printed at the end, and
# after a failure too.
stage_names=()
stage_secs=()
stage_skips=()
stage() {
	local name=$1 start=$SECONDS
	shift
	echo "==> $name"
	stage_skipped=
	"$@"
	stage_names+=("$name")
	stage_secs+=($((SECONDS - start)))
	stage_skips+=("${stage_skipped:+   $stage_skipped skipped}")
}
summary() {
	local i
	echo "==> seconds per stage"
	for i in "${!stage_names[@]}"; do
		printf '  %-11s %5d%s\n' "${stage_names[$i]}" "${stage_secs[$i]}" "${stage_skips[$i]}"
	done
}

# Adds the counts of one ctest run (its output, its LastTest.log) to those
# of the closing line: the entries that passed and failed, less those ctest
# skipped (which its own line counts as passed), and the skips as
# count_skips counts them (the cases inside entries among them); fails as
# count_skips does.
passed=0
failed=0
skipped=0
count_run() {
	local ctest_out=$1 line total bad entries_skipped
	line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$ctest_out" | tail -n 1 || true)
	entries_skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$ctest_out" || true)
	if [ -n "$line" ]; then
		total=${line##* }
		bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
		passed=$((passed + total - bad - entries_skipped))
		failed=$((failed + bad))
	fi
	count_skips "$@"
}

if [ "${1:-}" = --count ]; then
	shift
	status=0
	count_run "$@" || status=1
	echo "tests: $passed passed, $failed failed, $skipped skipped"
	exit $status
fi

cd "$(dirname "$0")/.."
root=$(pwd)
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

# Runs the tests of the build in <dir>, <parallel> ctest entries at a time,
# with the instruments its build carries (one word of space-separated keys,
# empty for none) and the environment after, and counts them (count_run).
# Only the entries whose names match $ctest_select, when it is set.
ctest_select=
run_tests() {
	local dir=$1 parallel=$2 instruments=$3 log status=0
	shift 3
	log=$(mktemp)
	(cd "$dir" && env "$@" ctest --output-on-failure -j "$parallel" ${ctest_select:+-R "$ctest_select"}) | tee "$log" || status=1
	# shellcheck disable=SC2086 # the keys are words of their own
	count_run "$log" "$dir/Testing/Temporary/LastTest.log" $instruments || status=1
	rm -f "$log"
	return $status
}

# The suites where threads free, call, emit to and load what other threads
# use, and the soak, once more in a sanitizer build with the points of the
# deletion rule and of the loader perturbed (core/os/schedule_perturb.h):
# each may yield or sleep a little, so that orders a plain run meets once in
# many runs come in every run. One seed for the run, printed first;
# VARLO_PERTURB_SEED picks it.
perturb_seed=${VARLO_PERTURB_SEED:-$((RANDOM * 32768 + RANDOM))}
perturb_select='^(core/(ObjectThreadsTest|MessageQueueTest|ReferenceTest|FuncRefTest)|core_bind/CoreBindThread|core_io/ResourceLoaderThreads|modules_rivoduda/(KLLifetime|KLScriptLoaderThreads)|scene_main/(NodeThreadsTest|SceneTreeFrameTest|SceneTreeFixture)|scene_animation/TweenThreadsTest|scene_gui/TextEditThreadsTest|e2e/E2EThreadSoak\..*|e2e/E2EScripts\.QuitLets.*)$'
echo "==> perturbing seed $perturb_seed"
run_perturbed() {
	local dir=$1 instruments=$2 status=0
	shift 2
	ctest_select=$perturb_select
	run_tests "$dir" "$test_jobs" "$instruments" "$@" VARLO_PERTURB=$perturb_seed || status=1
	ctest_select=
	return $status
}

# Every test program of the build in <dir> once whole, its tests in a
# shuffled order (GoogleTest's --gtest_shuffle, disabled tests included as
# ctest runs them): ctest runs each suite or case in a fresh process, where a
# test that leaves state behind for a later one (a class registered, a hook
# installed, a setting, a file in a shared folder) never shows, while a run
# of the whole program by hand meets it. The display is the one ctest's
# fixture gives (tests/xvfb_fixture.sh), in a folder of its own; the tests
# start their sound servers themselves. The end-to-end cases spend most of
# their time waiting on the program's frames and sound as they play out, as
# under ctest, which runs several at once: test_e2e runs as three shards at
# once (shuffle_e2e_shards; GoogleTest's sharding: each shard a fixed share
# of its cases, shuffled), 155 s down to about 65 on two cores, beside the
# other programs, which take seconds. One seed for the
# run, printed first; VARLO_SHUFFLE_SEED picks it (GoogleTest takes 1 to
# 99999). A failure names the program, the shard and the seed.
shuffle_seed=${VARLO_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
shuffle_e2e_shards=3
echo "==> shuffling seed $shuffle_seed"
# Runs one program (its path, then the shard index and count, or none) in
# the build's test folder, its output in <log>; prints one line, and the
# output when it fails.
run_shuffled_one() {
	local program=$1 shard=$2 shards=$3 log=$4 name
	name=${program##*/}${shards:+ (shard $((shard + 1)) of $shards)}
	if (cd "${program%/*}" && env "${shuffle_env[@]}" ${shards:+GTEST_SHARD_INDEX=$shard GTEST_TOTAL_SHARDS=$shards} \
		"./${program##*/}" --gtest_shuffle --gtest_random_seed="$shuffle_seed" --gtest_also_run_disabled_tests) >"$log" 2>&1; then
		echo "  $name: $(grep -E '^\[  PASSED  \] ' "$log" | tail -n 1)"
	else
		cat "$log"
		echo "==> $name fails with its tests shuffled:" \
			"${shards:+GTEST_SHARD_INDEX=$shard GTEST_TOTAL_SHARDS=$shards }${program##*/} --gtest_shuffle --gtest_random_seed=$shuffle_seed"
		return 1
	fi
}
# run_shuffled <dir> [<dir already run>] [VAR=value...]: runs the programs
# of <dir> that the second build has not (its own build of them ran there
# already), $test_jobs at a time, with the variables given in their
# environment.
shuffle_env=()
run_shuffled() {
	local dir done_dir fixture logs program name shard status=0
	dir=$(cd "$1" && pwd)
	done_dir=${2:+$(cd "$2" && pwd)}
	shift $(($# < 2 ? $# : 2))
	shuffle_env=("$@")
	fixture=$dir/tests/shuffle
	sh tests/xvfb_fixture.sh start "$fixture" || return 1
	export VARLO_TEST_DISPLAY_FILE=$fixture/xvfb.display
	logs=$(mktemp -d)
	if [ -x "$dir/tests/test_e2e" ] && ! [ -n "$done_dir" -a -x "$done_dir/tests/test_e2e" ]; then
		for ((shard = 0; shard < shuffle_e2e_shards; shard++)); do
			{
				local code=0
				run_shuffled_one "$dir/tests/test_e2e" $shard $shuffle_e2e_shards "$logs/e2e.$shard.log" || code=1
				echo $code >"$logs/e2e.$shard.status"
			} >"$logs/e2e.$shard.out" &
		done
	fi
	for program in "$dir"/tests/test_*; do
		name=${program##*/}
		[ -f "$program" ] && [ -x "$program" ] && [ "$name" != test_e2e ] || continue
		[ -n "$done_dir" ] && [ -x "$done_dir/tests/$name" ] && continue
		while [ "$(jobs -rp | wc -l)" -ge "$test_jobs" ]; do
			wait -n || true
		done
		{
			local code=0
			run_shuffled_one "$program" "" "" "$logs/$name.log" || code=1
			echo $code >"$logs/$name.status"
		} >"$logs/$name.out" &
	done
	wait || true
	for program in "$logs"/*.status; do
		[ -f "$program" ] || continue
		cat "${program%.status}.out"
		[ "$(cat "$program")" = 0 ] || status=1
	done
	# A program that ended without its status (killed) fails too.
	[ "$(ls "$logs"/*.out 2>/dev/null | wc -l)" = "$(ls "$logs"/*.status 2>/dev/null | wc -l)" ] || status=1
	unset VARLO_TEST_DISPLAY_FILE
	rm -rf "$logs"
	sh tests/xvfb_fixture.sh stop "$fixture"
	return $status
}

# The optimised build as shipped, without the debug information nobody
# reads in CI: the program and the tests that check it as a whole (the unit
# tests run in the sanitizer build below, which builds them more cheaply).
stage build configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
	-DVARLO_TEST_SET=shipped -DVARLO_BENCH_BUILD_CHECK=ON
stage tests run_tests build "$test_jobs" ""
stage shuffle run_shuffled build

# -O0 compiles in two thirds of the time -O1 takes under AddressSanitizer,
# and the tests, short as they are, hardly run slower; -g1 gives the reports
# their source lines. intercept_tls_get_addr=0: the leak checker keeps no
# ranges of its own for the threads' dynamic thread-local blocks (glibc's
# are heap blocks, which it scans as such); in a few runs in a hundred of
# the program on the GL driver one of those ranges was garbage by exit,
# and the checker's tracer crashed reading it.
stage asan-build configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	-DVARLO_SANITIZE=ON -DVARLO_BUILD_BENCH=OFF
stage asan-tests run_tests build-asan "$test_jobs" "allocator-hooks undefined-behaviour leak-checker" \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The unit tests' programs are built here only: each runs shuffled once
# whole as the optimised build's programs do above.
stage asan-shuffle run_shuffled build-asan build \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
stage asan-perturb run_perturbed build-asan "allocator-hooks undefined-behaviour leak-checker" \
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Only the suites that start threads (VARLO_THREAD_SUITES of
# tests/CMakeLists.txt); any report fails the test, except those inside
# the GL driver (tests/tsan_suppressions.txt). Unoptimised, the build
# takes 60% of the time -O1 takes, and the suites still run in seconds.
stage tsan-build configure_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG" \
	-DVARLO_TSAN=ON -DVARLO_BUILD_BENCH=OFF
stage tsan-tests run_tests build-tsan "$test_jobs" allocator-hooks \
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan_suppressions.txt

stage tsan-perturb run_perturbed build-tsan allocator-hooks \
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
echo "tests: $passed passed, $failed failed, $skipped skipped"
