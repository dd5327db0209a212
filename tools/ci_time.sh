#!/usr/bin/env bash
# Times one cold CI run as CI's smallest machine makes it: a fresh clone of
# the current HEAD in a temporary folder, ccache off, two cores
# (`taskset -c 0,1`, so nproc is 2). Prints the wall time and exits with
# .ci/run's status. The packages must already be installed, as on CI.
#
#   bash tools/ci_time.sh                      # cores 0 and 1
#   VARLO_CI_CPUS=6,7 bash tools/ci_time.sh    # other cores on a shared machine
#   VARLO_CI_KEEP=1 bash tools/ci_time.sh      # keep the clone and its builds
set -uo pipefail
cd "$(dirname "$0")/.."

cpus=${VARLO_CI_CPUS:-0,1}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/varlo-ci-time.XXXXXX")
if [ "${VARLO_CI_KEEP:-0}" = 1 ]; then
	echo "ci_time: keeping $tmp"
else
	trap 'rm -rf "$tmp"' EXIT
fi

git clone -q --no-hardlinks . "$tmp/main" || exit 1
echo "ci_time: $(git -C "$tmp/main" log --oneline -1) on cores $cpus"

start=$(date +%s)
(cd "$tmp/main" && CI=true CCACHE_DISABLE=1 taskset -c "$cpus" bash .ci/run </dev/null)
status=$?
secs=$(($(date +%s) - start))

printf 'ci_time: .ci/run exited %d after %d s (%dm%02ds)\n' "$status" "$secs" $((secs / 60)) $((secs % 60))
exit "$status"
