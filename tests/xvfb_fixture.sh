#!/bin/sh
# One Xvfb server for a whole ctest run, so that a GL test program does not
# start a server of its own (a second or more per process under the
# sanitizers). ctest runs "start" before the first GL test and "stop" after
# the last one:
#
#   sh xvfb_fixture.sh start <dir>   # starts Xvfb, writes ":N" to <dir>/xvfb.display
#   sh xvfb_fixture.sh stop <dir>    # stops it and removes the files
#
# The GL tests read the display from the file (VARLO_TEST_DISPLAY_FILE, see
# tests/support/gl_test_context.cpp). A server left over by an interrupted
# run is stopped by the next start; one whose ctest dies without running
# "stop" stops itself within seconds.
set -u

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
	echo "usage: xvfb_fixture.sh start|stop <dir>" >&2
	exit 2
fi
display_file=$dir/xvfb.display
pid_file=$dir/xvfb.pid

# Whether process $1 still runs: an exited one is gone for good even while
# it waits as a zombie for its parent (a server started here has init for
# its parent once this script ends, which may reap it only seconds later).
running() {
	state=$(sed -n 's/^[0-9]* (.*) \([A-Za-z]\) .*/\1/p' "/proc/$1/stat" 2>/dev/null)
	[ -n "$state" ] && [ "$state" != Z ]
}

# Stops the server named in the pid file, if that process still is an Xvfb
# (a pid from an old run may since belong to anything else).
stop_server() {
	[ -f "$pid_file" ] || return 0
	pid=$(cat "$pid_file")
	case $pid in
	'' | *[!0-9]*) ;;
	*)
		if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
			kill "$pid" 2>/dev/null
			i=0
			while running "$pid" && [ $i -lt 50 ]; do
				sleep 0.1
				i=$((i + 1))
			done
			kill -9 "$pid" 2>/dev/null
		fi
		;;
	esac
	rm -f "$pid_file"
}

case $action in
start)
	mkdir -p "$dir" || exit 1
	stop_server
	rm -f "$display_file" "$display_file.tmp"
	if ! command -v Xvfb >/dev/null 2>&1; then
		echo "cannot start Xvfb: not found (install the xvfb package)" >&2
		exit 1
	fi
	# Nothing of the server may hold ctest's output pipes, or ctest would
	# wait for it before calling this step done.
	Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset \
		3>"$display_file.tmp" </dev/null >"$dir/xvfb.log" 2>&1 &
	server=$!
	echo "$server" >"$pid_file"
	# Xvfb writes the display number once it accepts connections.
	i=0
	while ! grep -q '^[0-9][0-9]*$' "$display_file.tmp" 2>/dev/null; do
		if ! kill -0 "$server" 2>/dev/null; then
			echo "Xvfb exited before serving a display; its log:" >&2
			cat "$dir/xvfb.log" >&2
			rm -f "$pid_file" "$display_file.tmp"
			exit 1
		fi
		if [ $i -ge 300 ]; then
			echo "Xvfb gave no display number within 30 s" >&2
			stop_server
			rm -f "$display_file.tmp"
			exit 1
		fi
		sleep 0.1
		i=$((i + 1))
	done
	echo ":$(cat "$display_file.tmp")" >"$display_file"
	rm -f "$display_file.tmp"
	# ctest is this script's parent: when it goes without running "stop"
	# (killed, interrupted), the server goes too.
	runner=$PPID
	(
		while kill -0 "$runner" 2>/dev/null && running "$server"; do
			sleep 2
		done
		if running "$server"; then
			kill "$server" 2>/dev/null
			rm -f "$pid_file" "$display_file"
		fi
	) </dev/null >/dev/null 2>&1 &
	echo "Xvfb serves $(cat "$display_file") (pid $server)"
	;;
stop)
	stop_server
	rm -f "$display_file"
	;;
*)
	echo "usage: xvfb_fixture.sh start|stop <dir>" >&2
	exit 2
	;;
esac
