#!/bin/sh
# The compiler launcher when ccache is there (see the top CMakeLists.txt).
# A precompiled header is built with "-include <header>" beside its own
# earlier output, and ccache takes that earlier .gch for an input of the
# build: after a change to one of the headers it can hand back the old
# .gch, and every test program then compiles against the old layouts. So
# an earlier .gch goes before ccache looks; a fresh tree has none either.
out=
prev=
for arg in "$@"; do
	if [ "$prev" = "-o" ]; then
		out=$arg
	fi
	prev=$arg
done
case "$out" in
*.gch) rm -f "$out" ;;
esac
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_SLOPPINESS
exec "${VARLO_CCACHE:-ccache}" "$@"
