#pragma once
// A test that crashes (segmentation fault, abort, a failed Qt check) prints
// the stack with file and line, read from the line tables every build keeps,
// before the signal ends the process as it would have without this.
void installCrashReport();
// After the last test: a crash from here on (static tear-down) is reported
// without asking the test framework, whose state may already be gone.
void testsEnded();
