#!/usr/bin/env bash
# Runs every fuzz target once on each input of its seed corpus
# (fuzz/corpus/<target>/), under the fuzz build's sanitizers, no fuzzing:
# a target that crashes while it starts, on a seed or on an input kept
# because it once found a fault fails here. Every target needs a corpus.
# Build first with fuzz/build.sh. The targets run side by side (JOBS at a
# time, default nproc), each in a scratch folder of its own; the output of
# a failed one is printed.
#
# A run of every target then fuzzes the walk over every bound method
# (fuzz_method_walk) for VARLO_FUZZ_WALK_SECONDS (default 90; 0 leaves it
# out): its seeds reach few of the engine's bound methods, and each run
# walks others. A fault it finds fails the run; libFuzzer prints the input
# (its Base64 too), to replay with the target and keep in its corpus.
#   fuzz/run_corpus.sh [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "${1:-}" = "--one" ]; then
	# One target, from the loop below: prints nothing unless it fails.
	target=$2
	binary=$root/build-fuzz/fuzz/$target
	corpus=$root/fuzz/corpus/$target
	log=$3/$target.log
	status=0
	if [ ! -x "$binary" ]; then
		echo "$binary not built: run fuzz/build.sh" >"$log"
		status=2
	elif [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
		echo "$target has no seed corpus in fuzz/corpus/$target/" >"$log"
		status=2
	else
		work=$(mktemp -d "$3/$target.XXXXXX")
		(cd "$work" && ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
			UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
			"$binary" -timeout=60 -rss_limit_mb=2048 "$corpus"/* >"$log" 2>&1) || status=$?
		rm -rf "$work"
	fi
	if [ $status -ne 0 ]; then
		echo "FAIL $target (exit $status)"
		tail -n 60 "$log"
		echo "---- end of $target"
		exit 1
	fi
	echo "ok   $target ($(ls "$corpus" | wc -l) inputs)"
	exit 0
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
	for src in fuzz/fuzz_*.cpp; do
		name=$(basename "$src" .cpp)
		[ "$name" = fuzz_env ] || targets+=("$name")
	done
fi
logs=$(mktemp -d "${TMPDIR:-/tmp}/varlo-fuzz-corpus.XXXXXX")
trap 'rm -rf "$logs"' EXIT

status=0
printf '%s\n' "${targets[@]}" | xargs -P "${JOBS:-$(nproc)}" -I{} bash "$0" --one {} "$logs" || status=$?
if [ $status -ne 0 ]; then
	echo "fuzz corpus run: a target failed (see above)" >&2
	exit 1
fi
echo "fuzz corpus run: ${#targets[@]} targets passed"

walk_seconds=${VARLO_FUZZ_WALK_SECONDS:-90}
if [ $# -eq 0 ] && [ "$walk_seconds" -gt 0 ]; then
	# Its scratch folder goes with the logs: what it found is in the log.
	# An input's time limit as for the seeds: CI's build is unoptimised.
	if ! TMPDIR=$logs bash fuzz/run.sh fuzz_method_walk "$walk_seconds" -timeout=60 >"$logs/walk.log" 2>&1; then
		tail -n 80 "$logs/walk.log"
		echo "fuzz walk: fuzz_method_walk found a fault in $walk_seconds s (see above)" >&2
		exit 1
	fi
	echo "fuzz walk: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$logs/walk.log" | tail -n 1)"
fi
