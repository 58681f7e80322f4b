#pragma once
// Facts about where the application runs, and opening links safely.
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

// Whether the application runs inside an application sandbox container.
// Linux builds run unconfined, so the answer is always false here.
bool isMacSandbox();

// The user's own documents folder outside any sandbox: $HOME/Documents
// ("/Users/unknown/Documents" when HOME is not set).
QString realUserDocumentsPath();

// Whether a path lies inside a sandbox container ("/Library/Containers/").
bool isInsideSandboxContainer(const QString& path);

// The URL a link text may open: http and https with a host, or mailto.
// Anything else (file:, javascript:, custom schemes) is refused, since such
// texts come from notes and remote pages.
std::optional<QUrl> launchableUrl(const QString& text);

// Opens the link in the desktop's default handler when `launchableUrl`
// admits it and the handler is available. Never throws: a failure is logged.
// Returns whether the link was handed over. Call on the UI thread.
bool safeLaunchUrl(const QString& text);

// Whether a local path may be handed to the desktop after the user confirmed
// it: an existing folder or document, never a program (executable bit set),
// a ".desktop" launcher or an application bundle, also behind a link.
bool isOpenableLocalTarget(const QString& path);

// Opens a local file or folder in its default application when
// `isOpenableLocalTarget` admits it. Never throws. Call on the UI thread,
// and only after the user confirmed this path.
bool launchLocalTarget(const QString& path);

// Hands back to the system the memory that the allocator still holds after a
// large piece of work freed it (glibc keeps freed heap in its arenas, so a
// vault's first open would otherwise keep its peak for good). Runs on a
// worker; a no-op where the allocator has no such call.
void returnFreedMemoryToSystem();
// The same on the calling thread, for a worker that already runs apart.
void returnFreedMemoryToSystemHere();

// The allocator that serves the process's malloc: the C library's, mimalloc
// (linked first into the program and its benchmarks, so that a block freed on
// another thread than the one that made it costs no arena lock), or another
// (a sanitiser's). The tunings below are glibc's and skip the others.
enum class HeapAllocator { glibc, mimalloc, other };
HeapAllocator heapAllocator();

// Sets up the allocator before any thread starts: caps glibc's arenas. glibc gives each
// thread that allocates at once its own arena and keeps what is freed in
// each, so a vault's rebuild on every core left tens of megabytes behind per
// worker. Large blocks are always mapped on their own. Values set in
// MALLOC_ARENA_MAX and MALLOC_MMAP_THRESHOLD_ are kept.
void configureAllocator();

// Whether glibc's allocator serves the calling thread from its main arena,
// whose heap is the program's break, rather than from one of its other
// arenas; nullopt where another allocator serves (mimalloc, the sanitisers').
std::optional<bool> onMainArena();
// Runs `work` here, or on a fresh thread when this thread allocates from the
// same arena as the thread that asked `onMainArena()` first (`callerOnMain`):
// two threads that allocate together from one arena wait on its lock at
// nearly every block. A fresh thread takes the arena after the one the
// thread started before it took; two tries, then `work` runs here anyway.
void runOffCallersArena(std::optional<bool> callerOnMain, const std::function<void()>& work);

// Sets when the script engine compiles a function to machine code, before the
// first engine is made. A value set in QV4_JIT_CALL_THRESHOLD is kept.
void configureScriptEngine();
