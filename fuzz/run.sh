#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds over a scratch copy of its
# corpus (fuzz/corpus/<target>/ is only read); new inputs and any crash,
# hang or out-of-memory input are kept in that scratch directory, whose path
# is printed at the end. Build first with fuzz/build.sh.
#   fuzz/run.sh fuzz_json 300
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <target> <seconds> [extra libFuzzer flags]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
target=$1
seconds=$2
shift 2

binary=build-fuzz/fuzz/$target
if [ ! -x "$binary" ]; then
  echo "$binary not built: run fuzz/build.sh" >&2
  exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/varlo-$target.XXXXXX")
mkdir -p "$scratch/corpus" "$scratch/artifacts"
if [ -d "fuzz/corpus/$target" ]; then
  cp -r "fuzz/corpus/$target/." "$scratch/corpus/"
fi

status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$scratch/artifacts/" "$@" "$scratch/corpus" || status=$?
echo "corpus: $(ls "$scratch/corpus" | wc -l) inputs; scratch: $scratch"
exit $status
