#!/usr/bin/env python3
"""The fuzz runner's verdict (scripts/fuzz.sh) against stand-in fuzz targets:
a target that ended cleanly passes even when a later child of the runner was
given its pid (pids wrap on a busy machine), and a crash still fails the run
with its input printed.

The pid is handed on for certain in a pid namespace of the test's own, where
the next pid can be chosen (/proc/sys/kernel/ns_last_pid): that needs root.

Usage: fuzz_runner_test.py SCRIPT
"""
import os
import subprocess
import sys

import scratch
from scratch import write

script = sys.argv[1]
root = scratch.folder("fuzz-runner-test-")
failures = []

# "quick" ends at once and leaves its runner's pid; "slow" waits until that
# runner is gone and has the next process take its pid; "crashes" writes its
# input where libFuzzer would and fails.
STAND_IN = """#!/bin/bash
handoff="$(dirname "$0")/../quick.runner"
case "$(basename "$0")" in
  quick_fuzz)
    echo "$PPID" > "$handoff.part" && mv "$handoff.part" "$handoff"
    echo "#1 DONE" ;;
  slow_fuzz)
    for i in $(seq 400); do [ -s "$handoff" ] && break; sleep 0.05; done
    runner="$(cat "$handoff")"
    for i in $(seq 400); do [ -e "/proc/$runner" ] || break; sleep 0.05; done
    echo $((runner - 1)) > /proc/sys/kernel/ns_last_pid
    echo "#2 DONE" ;;
  crashes_fuzz)
    for a in "$@"; do case "$a" in -artifact_prefix=*) prefix="${a#-artifact_prefix=}" ;; esac; done
    printf 'boom' > "${prefix}crash-1"
    echo "==1== ERROR: a stand-in crash"
    exit 1 ;;
esac
"""


build = os.path.join(root, "build-san")
for name in ("quick", "slow", "crashes"):
    write(os.path.join(build, "fuzz", name + "_fuzz"), STAND_IN, 0o755)

env = {k: v for k, v in os.environ.items() if not k.startswith("FUZZ_")}
env.update(FUZZ_BUILD_DIR=build, FUZZ_RUN_ONLY="1", FUZZ_JOBS="2")


def fuzz(*args, namespace=False):
    command = ["bash", script, "1", *args]
    if namespace:
        command = ["unshare", "--pid", "--fork", "--kill-child", "--mount-proc", *command]
    return subprocess.run(command, env=env, cwd=root, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=100)


def expect(what, ok, out):
    if not ok:
        failures.append(what + "\n---- its output (end):\n" + "\n".join(out.splitlines()[-20:]))


probe = subprocess.run(["unshare", "--pid", "--fork", "--kill-child", "--mount-proc", "sh", "-c", "echo 1 > /proc/sys/kernel/ns_last_pid"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
if probe.returncode != 0:
    print("fuzz-runner: skipped, no pid namespace of its own to choose pids in (needs root): " + probe.stdout.strip())
    sys.exit(77)

clean = fuzz("slow", "quick", namespace=True)
expect("two clean targets pass though one's pid went to another process", clean.returncode == 0, clean.stdout)
expect("each clean target's last line is printed",
       "slow: #2 DONE" in clean.stdout and "quick: #1 DONE" in clean.stdout, clean.stdout)

crash = fuzz("quick", "crashes")
expect("a crash fails the run", crash.returncode != 0, crash.stdout)
expect("the crash is named, and only it", "fuzz: crashes in crashes (inputs in" in crash.stdout, crash.stdout)
expect("its input is printed", "== crashes: the input, 4 bytes, base64" in crash.stdout and "Ym9vbQ==" in crash.stdout,
       crash.stdout)

if failures:
    print("fuzz-runner: " + "\n  ".join(["failed:"] + failures))
    sys.exit(1)
print("fuzz-runner: every case passed")
