#!/bin/sh
# tools/ccache_launcher.sh: a precompiled header's earlier output is gone
# before ccache runs, every other output stays, and the compile gets its
# arguments unchanged with the sloppiness that lets ccache cache headers.
set -u
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# Stands in for ccache: records what it was given and what it found.
cat >"$work/fake_ccache" <<'FAKE'
#!/bin/sh
out=
prev=
for arg in "$@"; do
	[ "$prev" = "-o" ] && out=$arg
	prev=$arg
done
if [ -e "$out" ]; then state=present; else state=absent; fi
echo "$* | $state | $CCACHE_SLOPPINESS" >"$FAKE_LOG"
FAKE
chmod +x "$work/fake_ccache"

# output file, expected state of it when ccache ran
for row in "h.hxx.gch absent" "unity_0.cxx.o present" "h.hxx.pch present"; do
	set -- $row
	echo old >"$work/$1"
	log=$work/log
	FAKE_LOG=$log VARLO_CCACHE=$work/fake_ccache sh "$launcher" c++ -O2 -o "$work/$1" -c "a b.cxx"
	expect="c++ -O2 -o $work/$1 -c a b.cxx | $2 | pch_defines,time_macros,include_file_mtime,include_file_ctime"
	if [ "$(cat "$log")" != "$expect" ]; then
		echo "output $1: got '$(cat "$log")', expected '$expect'"
		fail=1
	fi
done
exit $fail
