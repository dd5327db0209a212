#!/bin/sh
# Measures the demo's figures from a build folder, on a virtual X server
# (llvmpipe) and a PulseAudio daemon of its own whose only device is a null
# sink, both started here and stopped at the end:
#   - start-up to the first frame, and the average and worst frame time
#     over 600 frames in each scene (the demo's own -demo_measure mode);
#   - peak memory (the program's maximum resident set);
#   - CPU time of the mixing thread (the sound driver's output thread, which
#     runs the audio server's mix) and of the main thread, over the run.
#
#   sh tools/demo/measure.sh <build folder> [runs]
#
# The program's threads have no names, so a first, unmeasured run finds the
# mixing thread with gdb (its place in the order the threads were started,
# which start-up keeps); the measured runs are not stopped or traced.
set -eu

build=${1:-}
runs=${2:-1}
if [ -z "$build" ] || [ ! -x "$build/varlo" ]; then
	echo "usage: measure.sh <build folder holding varlo> [runs]" >&2
	exit 2
fi
case $runs in
'' | *[!0-9]* | 0)
	echo "measure.sh: runs must be a positive number" >&2
	exit 2
	;;
esac
for tool in Xvfb pulseaudio gdb /usr/bin/time; do
	if ! command -v "$tool" >/dev/null 2>&1; then
		echo "measure.sh: $tool is missing (tools/install_deps.sh installs it)" >&2
		exit 2
	fi
done
program=$(cd "$build" && pwd)/varlo
demo=$(cd "$(dirname "$0")/../../demo" && pwd)
work=$(mktemp -d /tmp/varlo_measure.XXXXXX)
xvfb_pid=
pulse_pid=
run_pid=

cleanup() {
	for pid in $run_pid $pulse_pid $xvfb_pid; do
		kill "$pid" 2>/dev/null || true
	done
	wait 2>/dev/null || true
	rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits up to ten seconds for $1 to hold something.
wait_for_file() {
	i=0
	while [ ! -s "$1" ] && [ $i -lt 100 ]; do
		sleep 0.1
		i=$((i + 1))
	done
	[ -s "$1" ]
}

Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! wait_for_file "$work/display"; then
	echo "measure.sh: Xvfb did not start:" >&2
	cat "$work/xvfb.log" >&2
	exit 1
fi
DISPLAY=:$(cat "$work/display")
export DISPLAY

mkdir "$work/pulse"
env HOME="$work" PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse" \
	pulseaudio -n --daemonize=no --system=false --exit-idle-time=-1 --use-pid-file=no \
	--realtime=no --high-priority=no --log-target=stderr \
	-L "module-native-protocol-unix auth-anonymous=1 socket=$work/native" \
	-L "module-null-sink sink_name=varlo_null format=s16le rate=44100 channels=2" 2>"$work/pulse.log" &
pulse_pid=$!
i=0
while [ ! -S "$work/native" ] && [ $i -lt 100 ]; do
	sleep 0.1
	i=$((i + 1))
done
if [ ! -S "$work/native" ]; then
	echo "measure.sh: the PulseAudio daemon did not start:" >&2
	cat "$work/pulse.log" >&2
	exit 1
fi
PULSE_SERVER=unix:$work/native
PULSE_COOKIE=$work/cookie
export PULSE_SERVER PULSE_COOKIE

# The program's threads, one line each: thread ID and time on a CPU in
# nanoseconds (the scheduler's count: the clock ticks of /proc's stat are
# too coarse for a thread that runs a few milliseconds in all).
thread_times() {
	for stat in /proc/"$1"/task/*/schedstat; do
		tid=${stat%/schedstat}
		tid=${tid##*/}
		awk -v tid="$tid" '{ print tid, $1 }' "$stat" 2>/dev/null || true
	done
}

# The pid of the program started by /usr/bin/time as $1.
program_pid() {
	i=0
	while [ $i -lt 100 ]; do
		pid=$(ps -o pid= --ppid "$1" | tr -d ' ' | head -1)
		if [ -n "$pid" ]; then
			echo "$pid"
			return 0
		fi
		sleep 0.05
		i=$((i + 1))
	done
	return 1
}

start_demo() {
	HOME="$work" "$program" -path "$demo" -ad PulseAudio -demo_measure >"$1" 2>"$1.err" &
	run_pid=$!
}

# The mixing thread's place among the threads, from a run stopped once its
# first frame is out.
start_demo "$work/find.out"
i=0
while ! grep -q "first frame" "$work/find.out" && [ $i -lt 300 ]; do
	sleep 0.1
	i=$((i + 1))
done
gdb -p "$run_pid" -batch -ex "thread apply all bt" >"$work/threads.txt" 2>/dev/null || true
kill "$run_pid" 2>/dev/null || true
wait "$run_pid" 2>/dev/null || true
run_pid=
mixer_tid=$(awk '/^Thread .*LWP/ { lwp = $0; sub(/.*LWP /, "", lwp); sub(/\).*/, "", lwp) }
	/AudioDriverOutputThread::thread_func/ { print lwp; exit }' "$work/threads.txt")
all_tids=$(awk '/^Thread .*LWP/ { lwp = $0; sub(/.*LWP /, "", lwp); sub(/\).*/, "", lwp); print lwp }' "$work/threads.txt" | sort -n)
if [ -z "$mixer_tid" ]; then
	echo "measure.sh: gdb found no mixing thread (is the program built with its symbols?)" >&2
	exit 1
fi
mixer_place=$(echo "$all_tids" | grep -n "^$mixer_tid\$" | cut -d: -f1)
thread_count=$(echo "$all_tids" | wc -l)
echo "mixing thread: number $mixer_place of the $thread_count threads, in the order they started"

run=1
while [ $run -le "$runs" ]; do
	out=$work/run$run.out
	started=$(date +%s%N)
	/usr/bin/time -f %M -o "$work/rss" env HOME="$work" "$program" -path "$demo" -ad PulseAudio -demo_measure >"$out" 2>"$out.err" &
	run_pid=$!
	pid=$(program_pid "$run_pid")
	: >"$work/last"
	while kill -0 "$pid" 2>/dev/null; do
		thread_times "$pid" >"$work/sample"
		# Keep the last full sample: the threads end one by one at exit.
		if [ "$(wc -l <"$work/sample")" -ge "$thread_count" ]; then
			cp "$work/sample" "$work/last"
		fi
		sleep 0.2
	done
	wait "$run_pid" || {
		echo "measure.sh: run $run failed:" >&2
		cat "$out" "$out.err" >&2
		exit 1
	}
	run_pid=
	ended=$(date +%s%N)
	wall_ms=$(((ended - started) / 1000000))
	echo "run $run of $runs ($wall_ms ms)"
	sed -n 's/^Varlo demo: //p' "$out" | sed 's/^/  /'
	awk '{ printf "  peak memory: %.1f MB\n", $1 / 1024 }' "$work/rss"
	sort -n "$work/last" | awk -v place="$mixer_place" -v wall="$wall_ms" '
		NR == 1 { printf "  main thread: %.1f ms CPU (%.1f %% of the run)\n", $2 / 1e6, $2 / 1e4 / wall }
		NR == place { printf "  mixing thread: %.1f ms CPU (%.2f %% of the run)\n", $2 / 1e6, $2 / 1e4 / wall }'
	run=$((run + 1))
done
