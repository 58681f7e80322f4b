#!/bin/sh
# Compiler launcher of the header check: runs the compile command with
# -fsyntax-only and touches the object file it names, so that the build tool
# records the check as done and repeats it only when an included file changes.
out=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out="$arg"; fi
  prev="$arg"
done
"$@" -fsyntax-only || exit $?
if [ -n "$out" ]; then : > "$out"; fi
