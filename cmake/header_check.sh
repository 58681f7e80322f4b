#!/bin/sh
# Compiler launcher of the header check: compiles a header's one-line stub to
# an object nothing links, through the compiler cache when there is one (the
# remaining arguments start with it). A stub holds no code of its own, so the
# object costs no more than a syntax-only run, and a clone whose headers did
# not change gets the result from the cache. On failure it says what the check is.
out=""
src=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out="$arg"; fi
  if [ "$prev" = "-c" ]; then src="$arg"; fi
  prev="$arg"
done
case "$out" in
  *.gch) exec "$@" ;;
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
