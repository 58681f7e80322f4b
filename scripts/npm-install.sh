#!/usr/bin/env bash
# Installs the npm packages of package-lock.json into node_modules (npm ci),
# unless node_modules already holds that lock's install (its copy of the lock
# tells). A new clone takes them from a cache of earlier installs instead
# (~/.cache/tessik-npm, or TESSIK_NPM_CACHE): npm ci took 11-19 s of every new
# clone's configure, most of it unpacking 9,500 files from npm's own cache,
# where the cached archive unpacks in half a second. An entry is found by the
# lock, node's and npm's versions and the machine; it is used only when what
# it unpacks holds that same lock. Off with CCACHE_DISABLE, as the compiler's
# and moc's caches are (a cold build on a new machine).
# Install scripts are not run: nothing we use needs them.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=node_modules/.installed-lock.json
cmp -s package-lock.json "$stamp" 2>/dev/null && exit 0

use_cache=1
case "${CCACHE_DISABLE:-}" in "" | 0 | false | no | FALSE | NO) ;; *) use_cache=0 ;; esac
cache="${TESSIK_NPM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessik-npm}"
entry=""
if [ "$use_cache" = 1 ]; then
  key="$({ echo 1; node --version; npm --version; uname -m; cat package-lock.json; } | sha256sum | cut -c1-40)"
  entry="$cache/$key.tar"
  if [ -f "$entry" ]; then
    unpacked="$(mktemp -d node_modules.cached.XXXXXX)"
    trap 'rm -rf "$unpacked"' EXIT
    if tar -C "$unpacked" -xf "$entry" 2>/dev/null && cmp -s package-lock.json "$unpacked/$stamp"; then
      rm -rf node_modules
      mv "$unpacked/node_modules" node_modules
      rm -rf "$unpacked"
      touch "$entry"
      echo "npm packages from the cache ($entry)"
      exit 0
    fi
    # Damaged, or not this lock's: installed anew below and stored again.
    rm -rf "$unpacked"
    rm -f "$entry"
  fi
fi

echo "Installing npm packages (npm ci)"
npm ci --ignore-scripts --no-audit --no-fund --prefer-offline
cp package-lock.json "$stamp"
# Storing is best effort: the install above stands either way.
if [ -n "$entry" ] && mkdir -p "$cache" 2>/dev/null; then
  # Written aside and renamed, so that a clone beside this one never reads half an entry.
  if part="$(mktemp "$entry.XXXXXX" 2>/dev/null)"; then
    if tar -cf "$part" node_modules 2>/dev/null; then mv "$part" "$entry"; else rm -f "$part"; fi
  fi
  # Entries of locks not used for two weeks go, and parts a killed store left.
  find "$cache" -maxdepth 1 \( -name '*.tar' -mtime +14 -o -name '*.tar.*' -mmin +60 \) -delete 2>/dev/null || true
fi
