#!/bin/sh
# Rules of the code that the compiler does not enforce, checked at the start
# of every build so that a breach stops it with the file, the line and the
# fix rather than slipping through.
#
#   check_rules.sh STAMP FOLDER...
stamp="$1"
shift
status=0

# JSON text is read and written through the functions of utils/json.h (tests:
# parseJson/jsonText of tests/support/json_text.h). Their parser and
# serialiser are compiled once, in utils/json.cpp; a direct call compiles them
# again in every file that makes one.
direct='(\bJson|nlohmann::(ordered_)?json)::parse[[:space:]]*\(|(\.|->)dump[[:space:]]*\('
hits="$(grep -rnE --include='*.cpp' --include='*.h' "$direct" "$@" | grep -vE '(^|/)src/utils/json\.cpp:')"
if [ -n "$hits" ]; then
  printf '%s\n' "$hits" | while IFS= read -r hit; do
    code="${hit#*:*:}"
    code="${code%%//*}"
    if printf '%s\n' "$code" | grep -qE "$direct"; then
      echo "${hit%%:*}:$(printf '%s' "$hit" | cut -d: -f2): error: direct JSON parse or dump;" \
        "call json::parse/json::dump/json::dumpString/json::dumpPretty (utils/json.h)," \
        "in tests parseJson/jsonText (tests/support/json_text.h)"
    fi
  done > "$stamp.errors"
  if [ -s "$stamp.errors" ]; then
    cat "$stamp.errors" >&2
    echo "note: the JSON parser and serialiser are compiled once, in src/utils/json.cpp;" \
      "a direct call compiles them again in its file (docs/engineering.md, \"JSON\")" >&2
    status=1
  fi
  rm -f "$stamp.errors"
fi

# The JSON library comes in through utils/json.h only, which keeps its literal
# operators from instantiating a second parser in every file (it says how).
library='^[[:space:]]*#[[:space:]]*include[[:space:]]*<nlohmann/'
grep -rnE --include='*.cpp' --include='*.h' "$library" "$@" | grep -vE '(^|/)src/utils/json\.h:' > "$stamp.library"
if [ -s "$stamp.library" ]; then
  while IFS= read -r hit; do
    echo "${hit%%:*}:$(printf '%s' "$hit" | cut -d: -f2): error: the JSON library is included directly;" \
      "include utils/json.h instead"
  done < "$stamp.library" >&2
  echo "note: utils/json.h keeps the library's literal operators from compiling a second parser in" \
    "every file (docs/engineering.md, \"JSON\")" >&2
  status=1
fi
rm -f "$stamp.library"

# Layers point one way (foundation -> services -> core -> widgets/ui -> app):
# nothing of src/services or src/models includes src/core, src/widgets,
# src/ui or src/app; nothing of src/core includes the views or the app; and
# nothing of src/widgets or src/ui includes src/app. What both use moves down
# to the layer that owns it, or the upper layer hands it in.
for root in "$@"; do
  case "$root" in src | */src) ;; *) continue ;; esac
  for rule in "services:core|widgets|ui|app" "models:core|widgets|ui|app" "core:widgets|ui|app" \
    "widgets:app" "ui:app"; do
    layer="$root/${rule%%:*}"
    above="${rule#*:}"
    [ -d "$layer" ] || continue
    grep -rnE --include='*.cpp' --include='*.h' \
      "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\\./|\\.\\./)*($above)/" "$layer" |
      while IFS= read -r hit; do
        printf '%s\t%s\n' "${rule%%:*}" "$hit"
      done
  done
  # Every GUI header folder is on the GUI library's include path, so a view
  # could name an app header by its bare file name (GUI header names are
  # unique across src/).
  if [ -d "$root/app" ]; then
    find "$root/app" -name '*.h' -exec basename {} \; | sort -u > "$stamp.appheaders"
    for layer in widgets ui; do
      [ -d "$root/$layer" ] || continue
      grep -rnE --include='*.cpp' --include='*.h' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+"' "$root/$layer" |
        while IFS= read -r hit; do
          name="$(printf '%s' "$hit" | sed -E 's/^[^"]*"([^"]*)".*/\1/')"
          grep -qxF "$name" "$stamp.appheaders" && printf '%s\t%s\n' "$layer" "$hit"
        done
    done
    rm -f "$stamp.appheaders"
  fi
done > "$stamp.layers"
if [ -s "$stamp.layers" ]; then
  while IFS="$(printf '\t')" read -r layer hit; do
    case "$layer" in
      services | models) what="services and models include no core, widgets, ui or app" ;;
      core) what="core includes no widgets, ui or app" ;;
      *) what="widgets and ui include no app" ;;
    esac
    echo "${hit%%:*}:$(printf '%s' "$hit" | cut -d: -f2): error: $what;" \
      "move what both use down to the layer that owns it, or let the upper layer hand it in (an interface," \
      "or a callback it installs)"
  done < "$stamp.layers" >&2
  echo "note: layers point one way: foundation -> services -> core -> widgets/ui -> app" \
    "(docs/engineering.md, \"Layers\")" >&2
  status=1
fi
rm -f "$stamp.layers"

# The export sits with the views (it lays out and captures off screen), so
# nothing beneath them includes it: what a lower layer shares with the export
# lives in that layer (page margins in models, the orientation with print).
exporting='^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](\./|\.\./)*export/'
for root in "$@"; do
  case "$root" in src | */src) ;; *) continue ;; esac
  for layer in "$root/foundation" "$root/utils" "$root/services" "$root/models" "$root/core"; do
    [ -d "$layer" ] && grep -rnE --include='*.cpp' --include='*.h' "$exporting" "$layer"
  done
done > "$stamp.export"
if [ -s "$stamp.export" ]; then
  while IFS= read -r hit; do
    echo "${hit%%:*}:$(printf '%s' "$hit" | cut -d: -f2): error: foundation, utils, services, models and core" \
      "do not include export/; move what both use down to the lower layer"
  done < "$stamp.export" >&2
  echo "note: the export is on the level of the views (docs/engineering.md, \"Layers\")" >&2
  status=1
fi
rm -f "$stamp.export"

# No braces in an expression that holds a co_await: g++ 12 destroys a lambda
# or an aggregate made there twice (cmake/coroutine_temporaries.py).
if ! python3 "$(dirname "$0")/coroutine_temporaries.py" "$@"; then
  status=1
fi

if [ "$status" -eq 0 ]; then : > "$stamp"; else rm -f "$stamp"; fi
exit "$status"
