#!/usr/bin/env bash
# Sizes of the large headers and sources, and who includes them:
#   scripts/header-sizes.sh [FILE...]          a table (lines, declarations, includers)
#   scripts/header-sizes.sh --rebuild HEADER [BUILD_DIR]
#                                              what compiles again after HEADER changes
# Declarations are the header's statements ending in ";" outside comments and
# includes (members, functions, forward declarations): a rough measure, the
# same for every row. Includers are the files of src/, tests/ and bench/ that
# include the file by its path or its bare name.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == "--rebuild" ]]; then
    header=$2
    build=${3:-build}
    [[ -f "$header" ]] || { echo "no such header: $header" >&2; exit 2; }
    # Source files that reach the header through the project's own includes:
    # what a file-by-file build (-DTESSIK_UNITY=OFF) compiles again.
    python3 - "$header" <<'PY'
import os, re, sys
header = sys.argv[1]
inc = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
files = []
for top in ("src", "tests", "bench"):
    for root, _, names in os.walk(top):
        files += [os.path.join(root, n) for n in names if n.endswith((".h", ".cpp", ".mm"))]
by_base = {}
for f in files:
    if f.endswith(".h"): by_base.setdefault(os.path.basename(f), f)
known = set(files)
def resolve(name, here):
    for c in (os.path.join("src", name), os.path.join(os.path.dirname(here), name), os.path.join("tests", name)):
        if c in known: return c
    return by_base.get(os.path.basename(name)) if "/" not in name else None
edges = {}
for f in files:
    with open(f, encoding="utf-8", errors="replace") as fh:
        edges[f] = [r for r in (resolve(n, f) for n in inc.findall(fh.read())) if r]
reach = {}
def reaches(f, seen):
    if f in reach: return reach[f]
    if f in seen: return False
    seen.add(f)
    hit = f == header or any(reaches(d, seen) for d in edges.get(f, []))
    reach[f] = hit
    return hit
users = [f for f in files if not f.endswith(".h") and reaches(f, set())]
print(f"{header}: {len(users)} source files to compile again")
PY
    # What this build folder compiles again (its unity batches, moc, the header check).
    if [[ -f "$build/build.ninja" ]]; then
        # ninja's dry run stops at the glob check's reconfigure, so read the
        # dependencies the compiler reported for each object instead.
        ninja -C "$build" -t deps 2>/dev/null | awk -v rel="$header" '
            /^[^ ].*: #deps/ { target = $1; next }
            /^    / { d = $1; if (substr(d, length(d) - length(rel)) == "/" rel && !(target in seen)) { seen[target] = 1; n++ } }
            END { printf "%s: %d objects to compile again in this build folder\n", rel, n }'
    fi
    exit 0
fi

files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
    files=(
        src/widgets/editor_pane/editor_pane_state.h
        src/widgets/editor_pane/editor_pane_state.cpp
        src/widgets/editor_pane/editor_pane_context.h
        src/widgets/rich_doc_editor/rich_doc_editor_state.h
        src/widgets/rich_doc_editor/rich_doc_editor_body.cpp
        src/widgets/rich_doc_editor/rich_doc_editor_state.cpp
        src/widgets/rich_doc_editor/rich_doc_editor.cpp
        src/widgets/rich_doc_editor/rich_doc_editor_ai.cpp
        src/widgets/rich_doc_editor/framework/document_editor_item.cpp
        src/widgets/editor_pane/markdown_source_mode.h
        src/core/derived/entry_lists.h
        src/widgets/table/qv_table_component_state.h
        src/widgets/table/qv_table_component_state.cpp
        src/services/enc_store/encrypted_repo.h
        src/app/home_page/home_page_tabs.h
        src/app/home_page/home_page_tabs.cpp
        src/app/home_page/home_page_vault.h
        src/app/home_page/home_page_vault.cpp
        src/app/home_page/layout/home_layout.h
        src/app/home_page/layout/home_layout.cpp
        src/app/home_page/home_page_state.h
    )
    for f in src/widgets/editor_pane/editor_pane_*.h src/widgets/table/qv_table_*.h src/widgets/table/qv_table_grid_*.cpp \
        src/widgets/rich_doc_editor/rich_doc_editor.h src/widgets/rich_doc_editor/editor_context.h \
        src/widgets/rich_doc_editor/editor_command_port.h src/widgets/rich_doc_editor/rich_doc_editor_*.h \
        src/app/home_page/layout/home_layout*.h src/app/home_page/layout/home_layout*.cpp \
        src/app/home_page/home_page_tab_*.h src/app/home_page/home_page_tabs_*.h \
        src/app/home_page/home_page_toolbox_hand_off.h src/app/home_page/home_page_last_opened.h \
        src/app/home_page/home_page_vault_session.h src/app/home_page/home_page_vault_idle.h \
        src/app/home_page/home_page_screens.h \
        src/app/home_page/home_page_fired_reminders.h src/app/home_page/home_page_warm_up.h; do
        case " ${files[*]} " in *" $f "*) ;; *) files+=("$f") ;; esac
    done
fi

declarations() {
    # Drops comments and preprocessor lines, then counts statements ending in ";".
    sed -e 's://.*$::' -e '/^[[:space:]]*#/d' "$1" | tr -d '\r' | grep -c ';[[:space:]]*$' || true
}

includers() {
    local path=$1 base
    base=$(basename "$path")
    grep -rlE --include='*.h' --include='*.cpp' --include='*.mm' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](${path#src/}|$base)[\">]" src tests bench 2>/dev/null |
        grep -vx "$path" | wc -l
}

printf '| file | lines | declarations | includers |\n|---|---|---|---|\n'
for f in "${files[@]}"; do
    if [[ ! -f "$f" ]]; then
        printf '| %s | (none) | | |\n' "$f"
        continue
    fi
    lines=$(wc -l <"$f")
    if [[ "$f" == *.h ]]; then
        printf '| %s | %s | %s | %s |\n' "$f" "$lines" "$(declarations "$f")" "$(includers "$f")"
    else
        printf '| %s | %s | | |\n' "$f" "$lines"
    fi
done
