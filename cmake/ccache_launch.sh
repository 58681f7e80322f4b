#!/bin/sh
# Launcher of every compile through ccache: BASE CCACHE COMPILER ARGS...
# (BASE is ccache's base folder, TESSIK_CCACHE_BASE). sh rather than
# `cmake -E env`, which cost 25 ms a compile.
#
# ccache keeps a file's hash by inode only once the file is 2 s old; until
# then every compile that loads it hashes it whole. A precompiled header comes
# out of the cache moments before the files that load it start, 270 MB for a
# library's, so in a new clone the first compiles after each header (hundreds
# of header checks in those 2 s) hashed it again each, a quarter of a warm
# build. Its step therefore ends once the header is that old: the cores run
# other steps meanwhile, and one hash serves every file that loads it.
base="$1"
shift
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR="$base" CCACHE_NOHASHDIR=true CCACHE_INODECACHE=true CCACHE_DEPEND=true
case " $* " in
  *".gch "* | *".pch "*) ;;
  *) exec "$@" ;;
esac
out=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out="$arg"; fi
  prev="$arg"
done
case "$out" in
  *.gch | *.pch) ;;
  *) exec "$@" ;;
esac
"$@" || exit
case "${CCACHE_DISABLE:-}" in "" | 0 | false | no | FALSE | NO) sleep 2 ;; esac
