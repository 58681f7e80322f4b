#!/bin/sh
# Drags the sidebar's resize handle with a real pointer on an X server and
# checks the new width and that it reached the settings file at drag end.
# Usage: sidebar_drag_xvfb.sh HARNESS (run on an X server: tests/support/on_x_server.sh)
set -eu
harness=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
QT_QPA_PLATFORM=xcb "$harness" --notes 200 --settings "$dir/settings.json" --quit-after 8000 >"$dir/out.txt" 2>"$dir/err.txt" &
pid=$!
wid=""
for _ in $(seq 600); do
    wid=$(xdotool search --name "^Tessik Notes$" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    sleep 0.1
done
if [ -z "$wid" ]; then
    echo "the harness window never showed"; cat "$dir/err.txt"; kill "$pid" 2>/dev/null || true; exit 1
fi
sleep 1.5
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
wait "$pid"
cat "$dir/out.txt"
grep -qx "sidebarWidth 480" "$dir/out.txt" || { echo "the sidebar did not follow the pointer"; exit 1; }
jq -e '.ui_editor.navPrefs.sidebarWidth == 480' "$dir/settings.json" >/dev/null ||
    { echo "the width was not saved"; cat "$dir/settings.json"; exit 1; }
echo "sidebar dragged to 480 px and saved"
