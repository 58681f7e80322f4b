#pragma once
// With TESSIK_TEST_PROGRESS=<file>, each test's start, skip (with its reason),
// failure and end are appended to the file as they happen, one line each,
// tab-separated: "start", "skip", "fail" or "end", the test's full name, and
// for a skip its reason's first line, for an end the processor seconds the
// test took (its process's threads and the children it waited for). The
// test runner reads it to name the tests that ran before a failure in the
// same process, the test that was running when the process crashed or was
// stopped, and the skips by reason.
// Lines are written straight to the file, so a crash loses none.
void installTestProgress();
