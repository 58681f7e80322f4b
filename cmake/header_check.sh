#!/bin/sh
# Compiler launcher of the header check: compiles a header's one-line stub to
# an object nothing links, through the compiler cache when there is one (the
# remaining arguments start with it). A stub holds no code of its own, so the
# object costs no more than a syntax-only run, and a clone whose headers did
# not change gets the result from the cache. On failure it says what the check is.
#
# `--clang CLANG CXX` first: CLANG compiles in place of the build's compiler
# CXX. g++ loads a precompiled header whole and then instantiates again every
# template its headers used (the JSON library's literal operators alone
# instantiate its parser), a third to a half of each check; clang reads only
# what the header uses and keeps the instantiations in the precompiled header.
# That header holds system headers only, and clang makes it as every clang
# precompiled header is made (cmake/clang_pch.sh): the same file in every
# clone, which the compiler cache keeps, and reuses the checks that load it.
clang=""
cxx=""
if [ "$1" = "--clang" ]; then
  clang="$2"
  cxx="$3"
  shift 3
fi
# The build leaves g++'s own options out of these targets (TESSIK_CLANG_COMPILE),
# so only the compiler changes: ccache runs the one it is told in place of the
# one it is given, and without it clang takes the compiler's place. Rewriting
# every argument here cost about 5 ms of each of 760 checks.
if [ -n "$clang" ]; then
  if [ "$1" = "$cxx" ]; then
    shift
    set -- "$clang" "$@"
  else
    export CCACHE_COMPILER="$clang"
  fi
fi
case " $* " in
  *".gch "*)
    [ -n "$clang" ] || exec "$@"
    exec "${0%/*}/clang_pch.sh" "$@" ;;
esac
"$@" && exit 0
src=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-c" ]; then src="$arg"; fi
  prev="$arg"
done
header="$(sed -n 's/^#include "\(.*\)"$/\1/p' "$src" 2>/dev/null)"
{
  echo "note: the header check compiles each header of src/ on its own: ${header:-$src} does"
  echo "note: not compile alone. A header includes every header it uses (a forward declaration"
  echo "note: is enough only where the type may be incomplete); the precompiled header and unity"
  echo "note: batches hide such gaps in the rest of the build (docs/engineering.md, \"Headers\")."
} >&2
exit 1
