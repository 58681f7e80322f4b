#!/usr/bin/env bash
# What the app costs while nobody uses it: starts it on a virtual X server
# (Mesa's software OpenGL, on which the app takes the software scene graph;
# QSG_RHI_BACKEND=opengl in the environment keeps OpenGL) with a generated
# vault, types the password, clicks into the note it reopens (or the
# library's search field), leaves the pointer there, waits, then samples CPU
# time, frames put on screen (counted by the app's own window) and memory.
#
#   scripts/idle-measure.sh [-b BUILD] [-n NOTES] [-w WAIT_S] [-s SAMPLE_S] [-t KEY_MS] [-f] [-u] [-k]
#     -b  build folder (default ./build)
#     -n  notes in the vault (default 10000)
#     -w  seconds between the last input and the sample (default 10)
#     -s  seconds sampled (default 10)
#     -t  type a letter every KEY_MS ms through the sample instead of resting
#         (what the caret and one edit cost while the user types)
#     -f  leave the library's search field focused instead of the editor
#     -u  sample on the unlock form, before the password is typed
#     -k  keep the temporary folder (vault, settings, log)
# Needs Xvfb, xdotool, x11-utils and python3 (scripts/install-deps.sh); openbox is used
# as the window manager when installed.
set -euo pipefail

build=build notes=10000 wait_s=10 sample_s=10 key_ms=0 field=0 unlock_form=0 keep=0
while getopts "b:n:w:s:t:fuk" o; do
  case $o in
    b) build=$OPTARG ;; n) notes=$OPTARG ;; w) wait_s=$OPTARG ;; s) sample_s=$OPTARG ;; t) key_ms=$OPTARG ;;
    f) field=1 ;; u) unlock_form=1 ;; k) keep=1 ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
  esac
done
app=$build/tessik-notes
maker=$build/test-helpers/sample_vault_helper
for f in "$app" "$maker"; do [ -x "$f" ] || { echo "idle-measure: $f missing (make build)"; exit 2; }; done
for p in Xvfb xdotool xdpyinfo; do command -v $p >/dev/null || { echo "idle-measure: $p missing (scripts/install-deps.sh)"; exit 2; }; done

work=$(mktemp -d /tmp/tessik-idle.XXXXXX)
password="idle measure $RANDOM"
xpid="" wmpid="" apid=""
cleanup() {
  [ -n "$apid" ] && kill "$apid" 2>/dev/null && wait "$apid" 2>/dev/null || true
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  if [ $keep = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

t0=$(date +%s.%N)
echo "$password" | "$maker" "$work/support" "$work/vault" "$notes" >/dev/null 2>"$work/maker.log" ||
  { cat "$work/maker.log"; exit 1; }
calc() { awk "BEGIN { print $1 }"; }
printf 'vault of %d notes made in %.1f s\n' "$notes" "$(calc "$(date +%s.%N) - $t0")"

for d in $(seq 150 250); do [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ] || break; done
export DISPLAY=:$d
Xvfb "$DISPLAY" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & wmpid=$!; sleep 0.3; fi

env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" TESSIK_SUPPORT_DIR="$work/support" \
  TESSIK_FRAME_COUNT_FILE="$work/frames" TESSIK_ITEM_MAP="$work/items.json" LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
  "$app" >"$work/app.log" 2>&1 &
apid=$!

win=""
for _ in $(seq 200); do
  win=$(xdotool search --onlyvisible --pid $apid 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break; sleep 0.1
done
[ -n "$win" ] || { echo "idle-measure: no window (see $work/app.log)"; keep=1; exit 1; }
xdotool windowactivate --sync "$win" 2>/dev/null || true

frames() { cat "$work/frames" 2>/dev/null || echo 0; }
# Waits until the window has drawn nothing for a while, or gives up after
# the limit (a window that never rests is what this script is for).
settle() {
  local limit=$1 last now quiet=0
  last=$(frames)
  for _ in $(seq $((limit * 4))); do
    sleep 0.25; now=$(frames)
    if [ "$now" = "$last" ]; then quiet=$((quiet + 1)); [ $quiet -ge 4 ] && return 0; else quiet=0; fi
    last=$now
  done
}

# Whether the app shows a named item: asks for its map of named items (one
# frame drawn) and reads it. Only before the sample, which it would disturb.
asked=0
shows() {
  # The first map, written when the app starts listening: a signal before
  # it would end the app.
  for _ in $(seq 200); do [ -e "$work/items.json" ] && break; sleep 0.1; done
  asked=$((asked + 1))
  kill -USR1 "$apid"
  for _ in $(seq 100); do
    local rc=0
    python3 - "$work/items.json" "$asked" "$1" <<'PY' || rc=$?
import json, sys
try:
    m = json.load(open(sys.argv[1]))
except (OSError, ValueError):
    sys.exit(2)
if m.get("answered", 0) < int(sys.argv[2]):
    sys.exit(2)
shown = any(i.get("name") == sys.argv[3] and i.get("visible") for w in m["windows"] for i in w["items"])
sys.exit(0 if shown else 1)
PY
    [ $rc = 0 ] && return 0
    [ $rc = 1 ] && return 1
    sleep 0.1
  done
  return 1
}
clk=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' /proc/$apid/stat; }
mem() { awk -v k="$1:" '$1 == k {print int($2 / 1024)}' "$2"; }
# Samples CPU time, frames and memory over the sample's seconds and prints
# them under the heading given.
sample() {
  local f0 c0 s0 f1 c1 s1 keys el rss pss hwm
  f0=$(frames) c0=$(cpu) s0=$(date +%s.%N)
  if [ "$key_ms" -gt 0 ]; then
    # One xdotool for the whole sample: a process started per key would be
    # what the timing measures.
    keys=$(awk -v s="$sample_s" -v k="$key_ms" 'BEGIN { n = int(s * 1000 / k); for (i = 0; i < n; i++) printf "a" }')
    # xdotool waits half its delay after each press and half after each release.
    xdotool type --delay $((key_ms * 2)) -- "$keys"
  else
    sleep "$sample_s"
  fi
  f1=$(frames) c1=$(cpu) s1=$(date +%s.%N)
  kill -0 $apid 2>/dev/null || { echo "idle-measure: the app ended (see $work/app.log)"; keep=1; exit 1; }
  rss=$(mem Rss /proc/$apid/smaps_rollup) pss=$(mem Pss /proc/$apid/smaps_rollup) hwm=$(mem VmHWM /proc/$apid/status)
  el=$(calc "$s1 - $s0")
  printf '%s, sampled %.1f s\n' "$1" "$el"
  printf 'cpu_percent_of_one_core %.2f\n' "$(calc "($c1 - $c0) * 100 / $clk / $el")"
  printf 'frames_per_s %.2f (%d frames)\n' "$(calc "($f1 - $f0) / $el")" $((f1 - f0))
  printf 'rss_mb %d\npss_mb %d\npeak_rss_mb %d\n' "$rss" "$pss" "$hwm"
}

# Keys typed before the unlock form is up go nowhere, and the sample would
# then measure a locked app.
waited=0
until shows unlockButton; do
  waited=$((waited + 1))
  [ $waited -lt 60 ] || { echo "idle-measure: the unlock form never showed (see $work/app.log)"; keep=1; exit 1; }
  sleep 0.5
done
settle 8
if [ $unlock_form = 1 ]; then
  sleep "$wait_s"
  sample "on the unlock form, $wait_s s after it settled"
  exit 0
fi
xdotool type --delay 30 -- "$password"
xdotool key Return
t_unlock=$(date +%s.%N)
settle 30
shows mainFrame || { echo "idle-measure: the vault did not unlock (see $work/app.log)"; keep=1; exit 1; }
# Into the note's text, the pointer left resting over the editor; or into
# the search field, whose place the last map gives.
eval "$(xdotool getwindowgeometry --shell "$win")"
if [ $field = 1 ]; then
  at=$(python3 - "$work/items.json" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
for i in (i for w in m["windows"] for i in w["items"]):
    if i.get("name") == "explorerSearchField" and i.get("visible"):
        print(i["x"] + i["width"] // 2, i["y"] + i["height"] // 2)
        break
PY
)
  [ -n "$at" ] || { echo "idle-measure: no search field (see $work/app.log)"; keep=1; exit 1; }
  xdotool mousemove --window "$win" $at click 1
else
  xdotool mousemove --window "$win" $((WIDTH * 55 / 100)) $((HEIGHT * 45 / 100)) click 1
fi
sleep "$wait_s"

sleep "$wait_s"
if [ "$key_ms" -gt 0 ]; then
  sample "a key every $key_ms ms from $wait_s s after the click"
else
  sample "idle $wait_s s after the last input"
fi
printf 'since the unlock %.1f s\n' "$(calc "$(date +%s.%N) - $t_unlock")"
