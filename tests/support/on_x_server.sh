#!/bin/sh
# Runs a command on an X server of its own. Xvfb picks a free display itself
# and names it once it takes connections (-displayfd), as the journeys start
# theirs: `xvfb-run -a` looked for a free number before its server started, so
# two tests started at once took the same one, and the second one's client
# met the first one's server ("could not connect to display"). -noreset: a
# server resets when its last client leaves, and a test starting one process
# after another met it mid-reset ("Could not load the Qt platform plugin
# \"xcb\""); a desktop's server does not reset while its session runs.
# The server dies with this shell: ctest kills a test past its limit with
# SIGKILL, which no trap sees, and the server stayed on for good.
# Usage: on_x_server.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
set -eu
screen=$1
shift
dir=$(mktemp -d)
server=""
trap '[ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }; rm -rf "$dir"' EXIT
mkfifo "$dir/display"
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
number=""
read -r number <"$dir/display" || true
if [ -z "$number" ]; then
    echo "Xvfb named no display:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
