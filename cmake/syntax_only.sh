#!/bin/sh
# Compiler launcher of the header check: runs the compile command with
# -fsyntax-only and touches the object file it names, so that the build tool
# records the check as done and repeats it only when an included file changes.
# A precompiled header of the check is built as usual.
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
if ! "$@" -fsyntax-only; then
  header="$(sed -n 's/^#include "\(.*\)"$/\1/p' "$src" 2>/dev/null)"
  {
    echo "note: the header check compiles each header of src/ on its own: ${header:-$src} does"
    echo "note: not compile alone. A header includes every header it uses (a forward declaration"
    echo "note: is enough only where the type may be incomplete); the precompiled header and unity"
    echo "note: batches hide such gaps in the rest of the build (docs/engineering.md, \"Headers\")."
  } >&2
  exit 1
fi
if [ -n "$out" ]; then : > "$out"; fi
