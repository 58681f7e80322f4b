#pragma once

// Defined where a sanitiser's runtime runs the process: it brings its own
// allocator (glibc's malloc tuning and statistics then mean nothing) and
// refuses libraries that bind to their own symbols first. g++ names the
// sanitiser with a macro; clang before 16 only through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
#define TESSIK_SANITIZER_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TESSIK_SANITIZER_RUNTIME 1
#endif
#endif
