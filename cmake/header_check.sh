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
if [ -n "$clang" ]; then
  first=1
  for arg in "$@"; do
    if [ "$first" = 1 ]; then set --; first=0; fi
    case "$arg" in
      "$cxx") arg="$clang" ;;
      -fcoroutines | -fno-var-tracking | -Wno-subobject-linkage) continue ;;
    esac
    set -- "$@" "$arg"
  done
fi
out=""
src=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out="$arg"; fi
  if [ "$prev" = "-c" ]; then src="$arg"; fi
  prev="$arg"
done
case "$out" in
  *.gch)
    [ -n "$clang" ] || exec "$@"
    exec "${0%/*}/clang_pch.sh" "$@" ;;
esac
if ! "$@"; then
  header="$(sed -n 's/^#include "\(.*\)"$/\1/p' "$src" 2>/dev/null)"
  {
    echo "note: the header check compiles each header of src/ on its own: ${header:-$src} does"
    echo "note: not compile alone. A header includes every header it uses (a forward declaration"
    echo "note: is enough only where the type may be incomplete); the precompiled header and unity"
    echo "note: batches hide such gaps in the rest of the build (docs/engineering.md, \"Headers\")."
  } >&2
  exit 1
fi
