#!/bin/sh
# Compiler launcher of clang builds (the remaining arguments start with the
# next launcher or the compiler). clang writes the path of every file it read
# into a precompiled header, so a header made by this clone's paths would
# differ in every other clone, and the compiler cache would reuse neither it
# nor anything that loads it. The headers hold system headers only
# (tessik_precompile), so they are made by the names /proc/self/cwd/... (the
# build folder, where every compile runs) without include folders or this
# clone's paths, and timestamps: the same file in every clone. A file that
# loads one names its header the plain way (-include), as the compiler cache
# recognises; clang finds the precompiled file beside it.
out=""
prev=""
for arg in "$@"; do
  if [ "$prev" = "-o" ]; then out="$arg"; fi
  prev="$arg"
done
case "$out" in
  *.pch | *.gch)
    # The header: -include HEADER, or -Xclang -include -Xclang HEADER.
    header=""
    prev=""
    for arg in "$@"; do
      if [ "$prev" = "-include" ] && [ "$arg" != "-Xclang" ]; then header="$arg"; fi
      if [ "$prev" = "-include" ] && [ "$arg" = "-Xclang" ]; then continue; fi
      prev="$arg"
    done
    skip=0
    xclang=0
    first=1
    for arg in "$@"; do
      if [ "$first" = 1 ]; then set --; first=0; fi
      if [ "$skip" -gt 0 ]; then skip=$((skip - 1)); continue; fi
      if [ "$xclang" = 1 ]; then
        xclang=0
        case "$arg" in
          -emit-pch) continue ;;
          -include) skip=2; continue ;;  # -include -Xclang HEADER
        esac
        set -- "$@" -Xclang "$arg"
        continue
      fi
      case "$arg" in
        -Xclang) xclang=1; continue ;;
        -include | -o | -c | -x) skip=1; continue ;;
        -I* | -fdebug-prefix-map=* | -Winvalid-pch) continue ;;
      esac
      set -- "$@" "$arg"
    done
    exec "$@" -Wno-pragma-system-header-outside-header -Xclang -fno-pch-timestamp \
      -Xclang -fpch-instantiate-templates -x c++-header "/proc/self/cwd/${header#"$PWD"/}" -o "/proc/self/cwd/$out" ;;
esac
# -Xclang -include-pch -Xclang FILE.pch -Xclang -include -Xclang FILE -> -include FILE
case " $* " in
  *" -include-pch "*) ;;
  *) exec "$@" ;;
esac
xclang=0
drop=0
first=1
for arg in "$@"; do
  if [ "$first" = 1 ]; then set --; first=0; fi
  if [ "$drop" -gt 0 ]; then drop=$((drop - 1)); continue; fi
  if [ "$xclang" = 1 ]; then
    xclang=0
    case "$arg" in
      -include-pch) drop=2; continue ;;  # -Xclang FILE.pch
      -include) drop=1; set -- "$@" -include; continue ;;  # -Xclang FILE follows
    esac
    set -- "$@" -Xclang "$arg"
    continue
  fi
  if [ "$arg" = -Xclang ]; then xclang=1; continue; fi
  set -- "$@" "$arg"
done
exec "$@"
