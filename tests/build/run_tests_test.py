#!/usr/bin/env python3
"""The test runner's report (scripts/run-tests.sh) against stand-in test
executables: every failed shard is named with the test that failed or was
running, and the run ends with its list of failures, whatever the failures'
logs hold (a long failure, a crash with no failure line).

Usage: run_tests_test.py SCRIPT
"""
import os
import subprocess
import sys

import scratch
from scratch import write

script = sys.argv[1]
root = scratch.folder("run-tests-test-")
failures = []

# A googletest stand-in: each test's start, failure and end go to the
# progress file as the real ones write them (tests/support/test_progress.h).
STAND_IN = """#!/bin/bash
progress="$TESSIK_TEST_PROGRESS"
note() { [ -n "$progress" ] && printf '%s\\t%s\\n' "$1" "$2" >> "$progress"; }
case "$(basename "$0")" in
  tests_long)
    note start Long.Passes; echo "[       OK ] Long.Passes (1 ms)"; note end Long.Passes
    note start Long.Fails
    # Far more than a pipe holds: a reader that stops early cuts the writer off.
    for i in $(seq 3000); do echo "long_test.cpp:$i: Failure"; echo "Expected: $i"; done
    note fail Long.Fails; echo "[  FAILED  ] Long.Fails (2 ms)"; note end Long.Fails
    echo "[==========] 2 tests from 1 test suite ran. (3 ms total)"
    echo "[  FAILED  ] 1 test, listed below:"
    exit 1 ;;
  tests_crash)
    note start Crash.Dies
    echo "Segmentation fault in a stand-in"
    exit 139 ;;
esac
"""


build = os.path.join(root, "build")
write(os.path.join(build, "CTestTestfile.cmake"), "")
for name in ("tests_long", "tests_crash"):
    write(os.path.join(build, "tests", name), STAND_IN, 0o755)

# The runner's own settings of a run this one is part of stay out of it.
env = {k: v for k, v in os.environ.items() if not k.startswith(("TESTS_", "GTEST_", "TESSIK_TEST_"))}
env.update(TESTS_MISSING_PACKAGES_FAIL="0", TMPDIR=root)
r = subprocess.run(["bash", script, build, "1", "tests_long", "tests_crash"], env=env, cwd=root,
                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=100)
out = r.stdout


def expect(what, ok):
    if not ok:
        failures.append(what)


expect("the run fails", r.returncode != 0)
expect("the long failure is named", "---- Long.Fails failed in tests_long.0" in out)
expect("the crash's test is named", "---- Crash.Dies was running when the process ended (status 139) in tests_crash.0" in out)
expect("the reasons are listed", "---- why they failed:" in out)
expect("the run ends with its failures",
       "tests: failed: tests_crash.0 tests_long.0" in out or "tests: failed: tests_long.0 tests_crash.0" in out)

if failures:
    print("run-tests: " + "\n  ".join(["failed:"] + failures))
    print("---- its output (end):\n" + "\n".join(out.splitlines()[-40:]))
    sys.exit(1)
print("run-tests: every case passed")
