#!/usr/bin/env python3
"""The moc cache (cmake/moc_cache.py.in) against moc itself: what it gives is
what moc writes, in the folder it writes in, and a change to anything moc read
or could have found reaches the output.

Usage: moc_cache_test.py TEMPLATE MOC
"""
import os
import shutil
import subprocess
import sys

import scratch
from scratch import write

template, real_moc = sys.argv[1], sys.argv[2]
root = scratch.folder("moc-cache-test-")
cache = os.path.join(root, "cache")
failures = []

HEADER = """#pragma once
#include <QtCore/QObject>
#include "names.h"
class Box : public QObject {
    Q_OBJECT
    Q_PROPERTY(int BOX_PROPERTY READ value CONSTANT)
public:
    int value() const { return 1; }
signals:
    void BOX_SIGNAL();
};
"""


def clone(name, parent=root):
    """A source folder with a build inside, as a clone has; its wrapper
    counts the runs of moc itself."""
    base = os.path.join(parent, name)
    write(base + "/src/box/box.h", HEADER)
    write(base + "/src/names/names.h", "#define BOX_PROPERTY size\n#define BOX_SIGNAL changed\n")
    os.makedirs(base + "/src/early")
    # The same in every clone, as moc is: it names its counter from outside.
    shim = base + "/build/moc"
    # LATE_EDIT: a file changed while moc runs, after moc read it.
    write(shim, "#!/bin/sh\necho run >> \"$MOC_RUNS\"\n'%s' \"$@\"\nstatus=$?\n"
                "[ -n \"$LATE_EDIT\" ] && echo '#define BOX_PROPERTY late' >> \"$LATE_EDIT\"\nexit $status\n" % real_moc)
    os.chmod(shim, 0o755)
    with open(template) as f:
        text = f.read()
    text = (text.replace("@TESSIK_MOC_PYTHON@", "/usr/bin/python3").replace("@TESSIK_MOC@", shim)
            .replace("@TESSIK_CCACHE_BASE@", base).replace("@CMAKE_BINARY_DIR@", base + "/build"))
    write(base + "/build/moc_cache.py", text)
    os.chmod(base + "/build/moc_cache.py", 0o755)
    return base


def args(base):
    out = base + "/build/gen/moc_box.cpp"
    return [f"-I{base}/src/early", f"-I{base}/src/names", "-I/usr/include/x86_64-linux-gnu/qt6",
            "-I/usr/include/x86_64-linux-gnu/qt6/QtCore", "--output-json", "--output-dep-file",
            "-o", out, base + "/src/box/box.h"], out


def outputs(out):
    found = {}
    for suffix in ("", ".json", ".d"):
        with open(out + suffix, "rb") as f:
            found[suffix] = f.read()
    return found


def runs(base):
    try:
        with open(base + "/moc-runs") as f:
            return len(f.read().split())
    except OSError:
        return 0


def through_cache(base, env=None):
    a, out = args(base)
    shutil.rmtree(base + "/build/gen", ignore_errors=True)
    os.makedirs(base + "/build/gen")
    e = dict(os.environ, TESSIK_MOC_CACHE=cache, MOC_RUNS=base + "/moc-runs")
    e.pop("CCACHE_DISABLE", None)
    e.update(env or {})
    before = runs(base)
    subprocess.run([base + "/build/moc_cache.py"] + a, check=True, env=e)
    return outputs(out), runs(base) - before


def by_moc(base):
    a, out = args(base)
    shutil.rmtree(base + "/build/gen", ignore_errors=True)
    os.makedirs(base + "/build/gen")
    subprocess.run([real_moc] + a, check=True)
    return outputs(out)


def expect(what, base, moc_runs, env=None):
    got, ran = through_cache(base, env)
    if got != by_moc(base):
        failures.append(f"{what}: the outputs differ from moc's")
    if ran != moc_runs:
        failures.append(f"{what}: moc ran {ran} times, expected {moc_runs}")
    return got


first = clone("first")
expect("a new header", first, 1)
expect("the same header again", first, 0)
# moc sorts what it read by path, so a clone on the other side of /usr lists
# the same files in another order.
other_side = scratch.folder("moc-cache-test-", "/var/tmp")
second = clone("second", other_side)
expect("another clone of the same sources", second, 0)

# Each change below must reach the output (moc runs, or an entry made for
# the same files serves it); the cache then serves it again.
changes = [
    ("a macro changed in an included header",
     lambda b: write(b + "/src/names/names.h", "#define BOX_PROPERTY width\n#define BOX_SIGNAL changed\n"), 1),
    ("a header that shadows the included one from an earlier folder",
     lambda b: write(b + "/src/early/names.h", "#define BOX_PROPERTY depth\n#define BOX_SIGNAL moved\n"), 1),
    ("the shadowing header gone again", lambda b: os.unlink(b + "/src/early/names.h"), 0),
    ("the header itself changed",
     lambda b: write(b + "/src/box/box.h", HEADER.replace("void BOX_SIGNAL();", "void BOX_SIGNAL();\n    void other();")), 1),
    ("a header that was not found, now found",
     lambda b: write(b + "/src/box/box.h", HEADER.replace('#include "names.h"', '#include "names.h"\n#include "later.h"'))
     or write(b + "/src/names/later.h", "#undef BOX_SIGNAL\n#define BOX_SIGNAL arrived\n"), 1),
]
for what, change, moc_runs in changes:
    change(first)
    expect(what, first, moc_runs)
    expect(what + ", again", first, 0)
    if what.startswith("a header that was not found"):
        got, _ = through_cache(first)
        if b"arrived" not in got[""]:
            failures.append(f"{what}: the new header's macro is not in the output")

# What moc read changed while it ran: its output must not be kept for the
# new content.
write(first + "/src/box/box.h", HEADER.replace("void BOX_SIGNAL();", "void BOX_SIGNAL();\n    void third();"))
_, late_runs = through_cache(first, {"LATE_EDIT": first + "/src/names/names.h"})
if late_runs != 1:
    failures.append(f"a new header before a late change: moc ran {late_runs} times, expected 1")
expect("a header changed while moc ran", first, 1)

# A cold build must not read the cache.
expect("the cache switched off", first, 1, {"CCACHE_DISABLE": "1"})

# A failing moc is not cached: its error shows every time.
write(first + "/src/box/box.h", "#include <QtCore/QObject>\nclass Broken : public QObject { Q_OBJECT Q_PROPERTY(int) };\n")
for attempt in (1, 2):
    a, _ = args(first)
    before = runs(first)
    done = subprocess.run([first + "/build/moc_cache.py"] + a, capture_output=True,
                          env=dict(os.environ, TESSIK_MOC_CACHE=cache, MOC_RUNS=first + "/moc-runs"))
    if done.returncode == 0 or runs(first) - before != 1 or not done.stderr:
        failures.append(f"a header moc fails on, run {attempt}: exit {done.returncode}, stderr {done.stderr[:80]!r}")

for f in failures:
    print("FAIL:", f)
print("moc cache:", "all cases passed" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
