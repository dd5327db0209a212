#!/usr/bin/env bash
# The same small programs in RIVoduda (run with `varlo -script`) and in
# Lua 5.4 (`lua5.4`), side by side: each program times its own work and
# prints "<name> <result> ms <milliseconds>"; this prints the median of
# each side's times and their ratio (RIVoduda time / Lua time; below 1
# means RIVoduda is faster).
#
# A third column runs each Lua twin under LuaJIT's interpreter (`luajit
# -joff`: its compiler off, so an interpreter is weighed against an
# interpreter), pinned and interleaved like the others, with RIVoduda's
# ratio to it. LuaJIT takes Lua 5.1's language: no integer division `//`,
# no `<const>`, one number type, other bit operations. A twin that fails
# under it shows "-" there, and its first line of error is told once below
# the tables; it costs the run nothing else (the exit status speaks only
# for the first two columns), and it is not run again in later rounds.
#
#   bash tools/script_bench.sh [path/to/varlo] [rounds]   # build/varlo, 5
#
# All three read one clock (common/clock.*): the on-CPU time of the thread
# running the work, from /proc/self/schedstat, taken just before and just
# after the work, so start-up, shut-down and time spent waiting for the
# shared core count for neither; the last tick is interpolated (see
# common/clock.lua), so the times are good to about 0.1 ms. The rounds are
# interleaved (each round runs every program once on each), so a drift of
# the machine's speed reaches all of them alike.
#
# A program may also print "<name> bytes <n>", the process's resident
# growth per item it keeps (common/memory.*): those medians are listed
# after the times, with their ratio.
#
# Each RIVoduda program is the main loop of the project in tools/script_bench
# (Variant integers are 32 bits there, so sums that pass 2^31 print wrapped
# values; only the times are compared). Without a DISPLAY the programs run
# under xvfb-run. Every run is pinned to one core
# (taskset -c ${VARLO_BENCH_CPU:-0}).
#
# Every program runs two ways, all three alike, and each way gets its
# tables: with transparent huge pages as the system gives them, and with
# them disabled for the process. Whether the kernel has free 2 MiB blocks
# to give decides the first way's figures of the programs that keep much
# memory (the heap takes huge pages only while it has, and never where the
# kernel reports free 2 MiB blocks to a hypervisor, see
# core/os/memory_pool_static_malloc.cpp), and a shared machine mostly has
# none: the second way is the figure that holds whatever the kernel has.
# It runs the program under common/no_huge_pages.py, which disables them
# with prctl(PR_SET_THP_DISABLE), kept across exec (no privileges needed);
# the runner checks that the wrapped process reads "THP_enabled: 0".
set -uo pipefail
cd "$(dirname "$0")/.."

varlo=$(realpath -m "${1:-build/varlo}")
rounds=${2:-5}
cpu=${VARLO_BENCH_CPU:-0}
dir=tools/script_bench
if [ ! -x "$varlo" ]; then
	echo "script_bench: no program at $varlo (build it first)" >&2
	exit 1
fi
for peer in lua5.4 luajit; do
	if ! command -v "$peer" >/dev/null; then
		echo "script_bench: $peer is missing (bash tools/install_deps.sh)" >&2
		exit 1
	fi
done
# Each round runs fresh copies of the three programs: the kernel puts each
# copy's pages of code wherever it finds free memory, the processor's
# caches are indexed partly by those physical addresses, and two copies of
# the same bytes can run the same loop at clearly different speeds. A
# median over rounds is then a median over placements too, on all three
# sides alike.
copies=$(mktemp -d "${TMPDIR:-/tmp}/script-bench.XXXXXX") || exit 1
trap 'rm -rf "$copies"' EXIT
lua_path=$(command -v lua5.4)
jit_path=$(command -v luajit)
# Sets run_varlo, run_lua and run_jit to fresh copies, for round $1.
fresh_copies() {
	rm -f "$copies"/*
	cp "$varlo" "$copies/varlo.$1" && cp "$lua_path" "$copies/lua5.4.$1" && cp "$jit_path" "$copies/luajit.$1" || exit 1
	run_varlo=(taskset -c "$cpu" "$copies/varlo.$1" -script)
	if [ -z "${DISPLAY:-}" ]; then
		run_varlo=(xvfb-run -a -s "-screen 0 640x480x24" "${run_varlo[@]}")
	fi
	run_lua=(taskset -c "$cpu" "$copies/lua5.4.$1")
	run_jit=(taskset -c "$cpu" "$copies/luajit.$1" -joff)
}
no_huge=(python3 "$PWD/$dir/common/no_huge_pages.py")
if ! "${no_huge[@]}" grep -qx $'THP_enabled:\t0' /proc/self/status; then
	echo "script_bench: transparent huge pages cannot be disabled for a process here (prctl PR_SET_THP_DISABLE)" >&2
	exit 1
fi
ways=(thp nothp)
# Runs a command the way named by $1.
run_way() {
	local way=$1
	shift
	if [ "$way" = nothp ]; then
		"${no_huge[@]}" "$@"
	else
		"$@"
	fi
}
thp_mode=$(sed -n 's/.*\[\(.*\)\].*/\1/p' /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null)
declare -A way_title=(
	[thp]="transparent huge pages as the system gives them (\"${thp_mode:-none}\")"
	[nothp]="transparent huge pages disabled for the process"
)

# The milliseconds of a program's "<name> <result> ms <n>" line; "-" when
# the line is missing (the program failed: its output follows on stderr).
ms_of() {
	local out=$1 name=$2
	local line
	line=$(printf '%s\n' "$out" | grep -E "^$name .* ms [0-9.]+$" | tail -1)
	if [ -z "$line" ]; then
		printf '%s\n' "$out" >&2
		echo "-"
	else
		echo "${line##* }"
	fi
}

# The number of a program's "<name> bytes <n>" line; empty when none.
bytes_of() {
	local out=$1 name=$2
	local line
	line=$(printf '%s\n' "$out" | grep -E "^$name bytes [0-9]+$" | tail -1)
	[ -n "$line" ] && echo "${line##* }"
}

# The median of the numbers given; "-" when any is "-".
median() {
	printf '%s\n' "$@" | sort -g | awk '
		$1 == "-" { bad = 1 }
		{ v[NR] = $1 }
		END {
			if (bad || NR == 0) { print "-"; exit }
			if (NR % 2) printf "%.1f\n", v[(NR + 1) / 2]
			else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2
		}'
}

# The ratio of two medians; "-" when either is "-".
ratio_of() {
	awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") { print "-"; exit } if (b == 0) b = 0.1; printf "%.2f", a / b }'
}

names=()
for kl in "$dir"/*.kl; do
	names+=("$(basename "$kl" .kl)")
done
# Why a twin does not run under LuaJIT, by program: its first failure's
# first line of error.
declare -A jit_failed
declare -A kl_times lua_times jit_times kl_bytes lua_bytes
for ((r = 0; r < rounds; r++)); do
	fresh_copies "$r"
	for name in "${names[@]}"; do
		for way in "${ways[@]}"; do
			# The folder is the project the programs run in.
			kl_out=$(cd "$dir" && run_way "$way" "${run_varlo[@]}" "$name.kl" 2>&1)
			lua_out=$(run_way "$way" "${run_lua[@]}" "$dir/$name.lua" 2>&1)
			kl_times[$way.$name]+="$(ms_of "$kl_out" "$name") "
			lua_times[$way.$name]+="$(ms_of "$lua_out" "$name") "
			if [ -z "${jit_failed[$name]:-}" ]; then
				jit_out=$(run_way "$way" "${run_jit[@]}" "$dir/$name.lua" 2>&1)
				if printf '%s\n' "$jit_out" | grep -qE "^$name .* ms [0-9.]+$"; then
					jit_times[$way.$name]+="$(ms_of "$jit_out" "$name") "
				else
					jit_failed[$name]=$(printf '%s\n' "$jit_out" | grep -m1 . || echo "no output")
				fi
			fi
			kl_bytes[$way.$name]+="$(bytes_of "$kl_out" "$name") "
			lua_bytes[$way.$name]+="$(bytes_of "$lua_out" "$name") "
		done
	done
done

status=0
for way in "${ways[@]}"; do
	[ "$way" = "${ways[0]}" ] || echo
	echo "== ${way_title[$way]}"
	printf '%-8s %12s %10s %8s %10s %8s\n' program rivoduda_ms lua_ms ratio luajit_ms ratio
	for name in "${names[@]}"; do
		key=$way.$name
		# shellcheck disable=SC2086 # the lists are split on purpose
		kl_ms=$(median ${kl_times[$key]})
		# shellcheck disable=SC2086
		lua_ms=$(median ${lua_times[$key]})
		if [ "$kl_ms" = "-" ] || [ "$lua_ms" = "-" ]; then
			status=1
		fi
		jit_ms=-
		if [ -z "${jit_failed[$name]:-}" ]; then
			# shellcheck disable=SC2086
			jit_ms=$(median ${jit_times[$key]})
		fi
		printf '%-8s %12s %10s %8s %10s %8s\n' "$name" "$kl_ms" "$lua_ms" "$(ratio_of "$kl_ms" "$lua_ms")" "$jit_ms" "$(ratio_of "$kl_ms" "$jit_ms")"
	done
	printed_bytes=
	for name in "${names[@]}"; do
		key=$way.$name
		# shellcheck disable=SC2086
		[ -n "${kl_bytes[$key]// /}" ] || [ -n "${lua_bytes[$key]// /}" ] || continue
		if [ -z "$printed_bytes" ]; then
			printf '\n%-8s %12s %10s %8s\n' program rivoduda_b lua_b ratio
			printed_bytes=1
		fi
		# shellcheck disable=SC2086
		kl_b=$(median ${kl_bytes[$key]:--})
		# shellcheck disable=SC2086
		lua_b=$(median ${lua_bytes[$key]:--})
		ratio=$(awk -v a="$kl_b" -v b="$lua_b" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }')
		printf '%-8s %12s %10s %8s\n' "$name" "$kl_b" "$lua_b" "$ratio"
	done
done
printed_jit=
for name in "${names[@]}"; do
	[ -n "${jit_failed[$name]:-}" ] || continue
	if [ -z "$printed_jit" ]; then
		printf '\nNot run under LuaJIT:\n'
		printed_jit=1
	fi
	printf '%-8s %s\n' "$name" "${jit_failed[$name]}"
done
exit $status
