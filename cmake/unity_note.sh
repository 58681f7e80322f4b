#!/bin/sh
# Compiler launcher of unity builds. A batch joins the .cpp files of one
# folder, so two files that each define the same file-local name fail with an
# error that seems to come from nowhere; when a batch fails that way, this
# adds a note saying why and what to do. Other compiles pass straight through.
src=""
out=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-c" ]; then src="$arg"; fi
  if [ "$prev" = "-o" ]; then out="$arg"; fi
  prev="$arg"
done
# A precompiled header is made from nothing: ccache takes the one already
# beside it (it sees the -include) for an input of the new one, and g++ does
# not write the same bytes twice, so an entry made in place served no new
# folder and no header changed back, and every file using the header missed.
case "$out" in
  *.gch) rm -f "$out" ;;
esac
case "$src" in
  *Unity/unity_*) ;;
  *) exec "$@" ;;
esac
err="$(mktemp "${TMPDIR:-/tmp}/unity_note.XXXXXX")" || exec "$@"
"$@" 2>"$err"
status=$?
cat "$err" >&2
if [ "$status" -ne 0 ] && grep -qE "redefinition of|conflicting declaration|redeclared as different kind|is ambiguous|previous declaration of|has a previous declaration" "$err"; then
  {
    echo "note: $src is a unity batch: the .cpp files below are compiled as one unit, so a"
    echo "note: file-local name (anonymous namespace, static, or a name made visible by"
    echo "note: 'using namespace') defined in two of them clashes. Put file-local helpers in"
    echo "note: a namespace named after their file, e.g. 'namespace tessik::detail_<file> { ... }',"
    echo "note: or give them a unique name (docs/engineering.md, \"Unity builds\"). Files in the batch:"
    sed -n 's/^#include "\(.*\)"$/note:   \1/p' "$src"
  } >&2
fi
rm -f "$err"
exit "$status"
