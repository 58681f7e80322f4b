#!/bin/sh
# Drags the sidebar's resize handle with a real pointer on an X server and
# checks the new width and that it reached the settings file at drag end.
# Usage: sidebar_drag_xvfb.sh HARNESS (run on an X server: tests/support/on_x_server.sh)
set -eu
harness=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The harness quits when the script says so through this pipe, once the drag's
# end has been saved: a starved harness takes its events late.
mkfifo "$dir/quit"
QT_QPA_PLATFORM=xcb "$harness" --notes 200 --settings "$dir/settings.json" --quit-on-input \
    <"$dir/quit" >"$dir/out.txt" 2>"$dir/err.txt" &
pid=$!
exec 3>"$dir/quit"
fail() { echo "$1"; cat "$dir/err.txt"; exec 3>&-; kill "$pid" 2>/dev/null || true; exit 1; }
wid=""
for _ in $(seq 600); do
    [ -z "$wid" ] && wid=$(xdotool search --name "^Tessik Notes$" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && grep -qx shown "$dir/out.txt" && break
    sleep 0.1
done
[ -n "$wid" ] && grep -qx shown "$dir/out.txt" || fail "the harness window never showed"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# Activity bar 48 px, sidebar 380 px, then the 6 px handle.
hx=$((X + 48 + 380 + 3))
hy=$((Y + 400))
xdotool mousemove "$hx" "$hy"
sleep 0.2
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove "$((hx + step * 10))" "$hy"
    sleep 0.05
done
xdotool mouseup 1
saved() { jq -e '.ui_editor.navPrefs.sidebarWidth // 380 | . != 380' "$dir/settings.json" >/dev/null 2>&1; }
for _ in $(seq 600); do saved && break; sleep 0.1; done
echo >&3
exec 3>&-
wait "$pid"
cat "$dir/out.txt"
grep -qx "sidebarWidth 480" "$dir/out.txt" || { echo "the sidebar did not follow the pointer"; exit 1; }
jq -e '.ui_editor.navPrefs.sidebarWidth == 480' "$dir/settings.json" >/dev/null ||
    { echo "the width was not saved"; cat "$dir/settings.json"; exit 1; }
echo "sidebar dragged to 480 px and saved"
