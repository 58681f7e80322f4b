#!/usr/bin/env bash
# A D-Bus session of its own with a gnome-keyring of its own, the token
# storage's starts one after another, and secret-tool reading back what each
# left in the keychain. Prints one line per step: "<step> <token> <this run
# only> <stored>". The session starts no services by itself, so a keyring that
# was stopped stays unreachable until it is started again.
# Argument: the helper.
set -u
if [ -z "${AGENT_API_KEYCHAIN_SESSION:-}" ]; then
  conf=$(mktemp)
  sed 's|<standard_session_servicedirs */>||' /usr/share/dbus-1/session.conf > "$conf"
  AGENT_API_KEYCHAIN_SESSION=1 dbus-run-session --config-file="$conf" -- "$0" "$@"
  rc=$?
  rm -f "$conf"
  exit $rc
fi
export HOME="$(mktemp -d)"
export XDG_DATA_HOME="$HOME/data" XDG_RUNTIME_DIR="$HOME/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
helper="$1"
# GLib and GIO keep no frame pointers: only the full unwinder sees the GIO
# frames that the leak check's entry for GIO (tests/sanitizers/lsan.supp) names.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
file_token=cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc
# Waits until the keyring answers on the bus; a keyring that never does ends
# the run, for every step after would test a keychain that is not there.
start_keyring() {
  printf 'pw' | gnome-keyring-daemon --foreground --replace --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  for _ in $(seq 600); do
    secret-tool search --all nothing nothing >/dev/null 2>&1 && return
    if ! kill -0 "$keyring" 2>/dev/null; then
      echo "gnome-keyring-daemon ended before it answered on the session bus" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "gnome-keyring-daemon did not answer on the session bus within 60 s" >&2
  kill "$keyring"
  exit 1
}
stored() { secret-tool lookup server "Tessik Notes" user agent-api-token 2>/dev/null || echo "-"; }
step() { local name="$1"; shift; echo "$name $("$helper" "$@") $(stored)"; }

# The probe's answer once the keyring has answered: "<persistent> <read> <after removal>".
probe() { "$helper" --probe "$1" | tail -n 1; }

start_keyring
echo "probe $(probe 60)"
# A keyring that answers only after the probe's time ran out: "<persistent at
# the first read> <the late answer told> <persistent> <read> <after removal>".
# It stays stopped until the helper has printed what the first read found.
kill -STOP "$keyring"
exec 3< <("$helper" --probe 60)
read -r at_first <&3
kill -CONT "$keyring"
read -r told <&3
read -r rest <&3
echo "late $at_first $told $rest"
exec 3<&-
step first
step again
step conflict "$file_token"
secret-tool clear server "Tessik Notes" user agent-api-token
step migration "$file_token"
# The keychain stops answering: its token must stay as it is.
kill "$keyring"; wait "$keyring" 2>/dev/null
step unreadable
echo "probe_gone $(probe 0)"
start_keyring
echo "after $(stored)"
kill "$keyring"; wait "$keyring" 2>/dev/null
rm -rf "$HOME"
