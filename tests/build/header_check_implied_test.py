#!/usr/bin/env python3
"""The header check's table of Qt headers that bring others
(TESSIK_HEADER_CHECK_IMPLIED in cmake/TessikHelpers.cmake) against the
compiler: for "A=B C", including <A> alone must read every file that including
<B> alone reads, and <C>'s. A header that includes <A> then sees nothing more
in a precompiled header made of B and C.

Usage: header_check_implied_test.py CXX INCLUDE_FLAGS PAIRS
  INCLUDE_FLAGS (-I...) and PAIRS are separated by '|'.
"""
import os
import subprocess
import sys

import scratch

cxx, include_flags, pairs = sys.argv[1], sys.argv[2].split("|"), sys.argv[3].split("|")
flags = ["-std=c++20", "-fPIC"] + [f for f in include_flags if f != "-I"]
work = scratch.folder("header-check-implied-")
cache = {}


def reads(header):
    """Every file the compiler reads for a file that includes <header> alone."""
    if header in cache:
        return cache[header]
    src = os.path.join(work, "stub.cpp")
    with open(src, "w") as f:
        f.write("#include <%s>\n" % header)
    run = subprocess.run([cxx] + flags + ["-M", src], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("<%s> does not compile alone:\n%s" % (header, run.stderr[-2000:]))
    files = set(run.stdout.replace("\\\n", " ").split()[2:])  # past "stub.o: stub.cpp"
    cache[header] = {os.path.realpath(p) for p in files if not forwards(p)}
    return cache[header]


def forwards(path):
    """Qt's <QObject> and the like hold one include of the real header."""
    with open(path, errors="replace") as f:
        lines = [l.strip() for l in f.read(4096).splitlines() if l.strip()]
    return len(lines) == 1 and lines[0].startswith("#include")


def brings(a, b):
    return reads(b) <= reads(a)


# The comparison itself: QString does not bring QObject, QObject brings QString.
if brings("QtCore/QString", "QtCore/QObject") or not brings("QtCore/QObject", "QtCore/QString"):
    sys.exit("the dependency lists do not tell what a header brings")

wrong = []
for pair in pairs:
    a, _, rest = pair.partition("=")
    for b in rest.split():
        if not brings(a, b):
            wrong.append("%s does not bring %s" % (a, b))
if not pairs or not all("=" in p for p in pairs):
    wrong.append("no table given: %r" % (pairs,))
if wrong:
    sys.exit("\n".join(wrong))
print("%d headers checked" % len(pairs))
