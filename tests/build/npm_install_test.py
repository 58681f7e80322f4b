#!/usr/bin/env python3
"""The npm packages' install (scripts/npm-install.sh) against a stand-in npm:
a new clone gets from the cache what npm ci would install for its lock, and
nothing that is not that lock's.

Usage: npm_install_test.py SCRIPT
"""
import os
import shutil
import subprocess
import sys

import scratch
from scratch import write

script = sys.argv[1]
root = scratch.folder("npm-install-test-")
cache = os.path.join(root, "cache")
runs = os.path.join(root, "npm-runs")
failures = []

# Installs a package named after the lock's "version", with a link as npm's
# .bin folder has; NPM_FAIL makes it fail half way, as an install cut off does.
NPM = """#!/bin/sh
[ "$1" = --version ] && { echo 9.2.0; exit 0; }
echo "$*" >> "%s"
rm -rf node_modules
mkdir -p node_modules/pkg node_modules/.bin
sed -n 's/.*"version": "\\(.*\\)".*/\\1/p' package-lock.json > node_modules/pkg/index.js
ln -s ../pkg/index.js node_modules/.bin/pkg
[ -n "$NPM_FAIL" ] && exit 1
exit 0
""" % runs
NODE = "#!/bin/sh\necho v18.19.0\n"


write(root + "/bin/npm", NPM, 0o755)
write(root + "/bin/node", NODE, 0o755)


def clone(name, version="1.0.0"):
    base = os.path.join(root, name)
    write(base + "/scripts/npm-install.sh", open(script).read(), 0o755)
    write(base + "/package-lock.json", '{\n  "version": "%s"\n}\n' % version)
    return base


def install(base, **env):
    e = dict(os.environ, PATH=root + "/bin:" + os.environ["PATH"], TESSIK_NPM_CACHE=cache)
    e.pop("CCACHE_DISABLE", None)
    e.update(env)
    return subprocess.run([base + "/scripts/npm-install.sh"], cwd=root, env=e,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def npm_runs():
    if not os.path.exists(runs):
        return 0
    with open(runs) as f:
        return len(f.read().splitlines())


def entries():
    return sorted(n for n in os.listdir(cache)) if os.path.isdir(cache) else []


def installed(base):
    """The package's content read through the link, and whether the stamp is the lock."""
    try:
        with open(base + "/node_modules/.bin/pkg") as f:
            content = f.read().strip()
        with open(base + "/node_modules/.installed-lock.json") as f, open(base + "/package-lock.json") as g:
            return content, f.read() == g.read()
    except OSError:
        return None, False


def expect(name, condition, detail=""):
    if not condition:
        failures.append(name + (": " + detail if detail else ""))


# A first clone misses: npm runs, and its install is kept.
a = clone("a")
r = install(a)
expect("a miss installs", r.returncode == 0 and installed(a) == ("1.0.0", True), r.stdout)
expect("a miss runs npm ci once", npm_runs() == 1)
expect("a miss stores one entry", len(entries()) == 1, str(entries()))
first_entry = entries()[0] if entries() else ""

# Installed already: nothing runs.
inode = os.stat(a + "/node_modules").st_ino
r = install(a)
expect("an install in place is left alone",
       r.returncode == 0 and npm_runs() == 1 and os.stat(a + "/node_modules").st_ino == inode, r.stdout)

# Another clone of the same lock: the entry, links and all, without npm.
b = clone("b")
r = install(b)
expect("a hit installs the same", r.returncode == 0 and installed(b) == ("1.0.0", True), r.stdout)
expect("a hit runs no npm", npm_runs() == 1)
expect("a hit keeps the link a link", os.path.islink(b + "/node_modules/.bin/pkg"))

# A stale install and another lock: npm runs again, and its entry is a second one.
write(b + "/package-lock.json", '{\n  "version": "2.0.0"\n}\n')
r = install(b)
expect("another lock misses", r.returncode == 0 and installed(b) == ("2.0.0", True) and npm_runs() == 2, r.stdout)
expect("another lock stores its own entry", len(entries()) == 2, str(entries()))

# A damaged entry counts as a miss and is replaced.
for n in entries():
    with open(os.path.join(cache, n), "r+b") as f:
        f.truncate(100)
c = clone("c")
r = install(c)
expect("a damaged entry misses", r.returncode == 0 and installed(c) == ("1.0.0", True) and npm_runs() == 3, r.stdout)
d = clone("d")
r = install(d)
expect("a damaged entry is stored again", r.returncode == 0 and installed(d) == ("1.0.0", True) and npm_runs() == 3,
       r.stdout)
expect("no unpacked folder is left behind", not [n for n in os.listdir(d) if n.startswith("node_modules.")],
       str(os.listdir(d)))

# An entry that unpacks another lock's install (a key shared by another lock) is not used.
e = clone("e", "3.0.0")
key_entries = set(entries())
r = install(e)
new = [n for n in entries() if n not in key_entries]
expect("a third lock stores", r.returncode == 0 and len(new) == 1, str(entries()))
shutil.copy(os.path.join(cache, first_entry), os.path.join(cache, new[0]))
f = clone("f", "3.0.0")
r = install(f)
expect("an entry of another lock is not used", installed(f) == ("3.0.0", True) and npm_runs() == 5, r.stdout)

# Cold (CCACHE_DISABLE): npm runs though an entry is there, and nothing is stored.
before = entries()
g = clone("g")
r = install(g, CCACHE_DISABLE="1")
expect("cold runs npm", r.returncode == 0 and installed(g) == ("1.0.0", True) and npm_runs() == 6, r.stdout)
expect("cold stores nothing", entries() == before, str(entries()))

# A failed npm fails the install and leaves neither a stamp nor an entry.
h = clone("h", "4.0.0")
before = entries()
r = install(h, NPM_FAIL="1")
expect("a failed npm fails", r.returncode != 0, r.stdout)
expect("a failed npm leaves no stamp", not os.path.exists(h + "/node_modules/.installed-lock.json"))
expect("a failed npm stores nothing", entries() == before, str(entries()))

if failures:
    print("npm install: " + "\n  ".join(["failed:"] + failures))
    sys.exit(1)
print("npm install: every case passed")
