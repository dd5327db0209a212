#!/usr/bin/env bash
# The same small programs in RIVoduda (run with `varlo -script`) and in
# Lua 5.4 (`lua5.4`), side by side: each program times its own work and
# prints "<name> <result> ms <milliseconds>"; this prints both times and
# their ratio (RIVoduda time / Lua time; below 1 means RIVoduda is faster).
#
#   bash tools/script_bench.sh [path/to/varlo]     # default: build/varlo
#
# Each RIVoduda program is the main loop of the project in tools/script_bench
# (Variant integers are 32 bits there, so sums that pass 2^31 print wrapped
# values; only the times are compared). Without a DISPLAY the programs run
# under xvfb-run. Each pair runs on one
# core (taskset -c ${VARLO_BENCH_CPU:-0}).
set -uo pipefail
cd "$(dirname "$0")/.."

varlo=$(realpath -m "${1:-build/varlo}")
cpu=${VARLO_BENCH_CPU:-0}
dir=tools/script_bench
if [ ! -x "$varlo" ]; then
	echo "script_bench: no program at $varlo (build it first)" >&2
	exit 1
fi
if ! command -v lua5.4 >/dev/null; then
	echo "script_bench: lua5.4 is missing (bash tools/install_deps.sh)" >&2
	exit 1
fi
run_varlo=(taskset -c "$cpu" "$varlo" -script)
if [ -z "${DISPLAY:-}" ]; then
	run_varlo=(xvfb-run -a -s "-screen 0 640x480x24" "${run_varlo[@]}")
fi

# The milliseconds of a program's "<name> <result> ms <n>" line; "-" when
# the line is missing (the program failed: its output follows on stderr).
ms_of() {
	local out=$1 name=$2
	local line
	line=$(printf '%s\n' "$out" | grep -E "^$name .* ms [0-9]+$" | tail -1)
	if [ -z "$line" ]; then
		printf '%s\n' "$out" >&2
		echo "-"
	else
		echo "${line##* }"
	fi
}

printf '%-8s %12s %10s %8s\n' program rivoduda_ms lua_ms ratio
status=0
for kl in "$dir"/*.kl; do
	name=$(basename "$kl" .kl)
	# The folder is the project the programs run in.
	kl_out=$(cd "$dir" && "${run_varlo[@]}" "$name.kl" 2>&1)
	lua_out=$(taskset -c "$cpu" lua5.4 "$dir/$name.lua" 2>&1)
	kl_ms=$(ms_of "$kl_out" "$name")
	lua_ms=$(ms_of "$lua_out" "$name")
	if [ "$kl_ms" = "-" ] || [ "$lua_ms" = "-" ]; then
		status=1
		ratio="-"
	else
		ratio=$(awk -v a="$kl_ms" -v b="$lua_ms" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }')
	fi
	printf '%-8s %12s %10s %8s\n' "$name" "$kl_ms" "$lua_ms" "$ratio"
done
exit $status
