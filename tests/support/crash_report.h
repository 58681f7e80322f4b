#pragma once
// A test that crashes (segmentation fault, abort, a failed Qt check) prints
// the stack with file and line, read from the line tables every build keeps,
// before the signal ends the process as it would have without this.
void installCrashReport();
