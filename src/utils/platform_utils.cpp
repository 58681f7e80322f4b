#include "utils/platform_utils.h"

#include "platform/url_launcher.h"
#include "utils/sanitizer_runtime.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QThreadPool>

#include <cstdint>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>
#endif

#if defined(__GLIBC__) && !defined(TESSIK_SANITIZER_RUNTIME)
// The end of the program's data, where its break starts (set by the linker).
extern "C" char _end;
#endif

namespace {
const QString kContainers = QStringLiteral("/Library/Containers/");
}

bool isMacSandbox() { return false; }

QString realUserDocumentsPath() {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QStringLiteral("/Users/unknown");
    return home + QStringLiteral("/Documents");
}

bool isInsideSandboxContainer(const QString& path) { return path.contains(kContainers); }

std::optional<QUrl> launchableUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty()) return std::nullopt;
        return url;
    }
    if (scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty()) return std::nullopt;
        return url;
    }
    return std::nullopt;
}

bool safeLaunchUrl(const QString& text) {
    const std::optional<QUrl> url = launchableUrl(text);
    if (!url) return false;
    try {
        UrlLauncher& launcher = UrlLauncher::instance();
        if (!launcher.canOpen(*url)) return false;
        return launcher.open(*url);
    } catch (const std::exception& e) {
        // Credentials and query values stay out of the log.
        const QString shown = url->toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
        qDebug().noquote() << QStringLiteral("launchUrl error (") + shown + QStringLiteral("): ") +
                                  QString::fromUtf8(e.what());
        return false;
    }
}

bool isOpenableLocalTarget(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo given(path);
    if (!given.exists()) return false;
    // Judge what a link points at, and the name it was given.
    const QFileInfo real(given.canonicalFilePath());
    for (const QFileInfo& info : {given, real}) {
        const QString suffix = info.suffix().toLower();
        if (suffix == QLatin1String("desktop") || suffix == QLatin1String("app")) return false;
    }
    if (real.isDir()) return true;
    return real.isFile() && !real.isExecutable();
}

bool launchLocalTarget(const QString& path) {
    if (!isOpenableLocalTarget(path)) return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    try {
        UrlLauncher& launcher = UrlLauncher::instance();
        if (!launcher.canOpen(url)) return false;
        return launcher.open(url);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("launch file error: ") + QString::fromUtf8(e.what());
        return false;
    }
}

HeapAllocator heapAllocator() {
#if defined(__GLIBC__) && !defined(TESSIK_SANITIZER_RUNTIME)
    // The malloc the dynamic linker bound for the whole process: the first
    // library in the search order that defines it.
    static const HeapAllocator kind = [] {
        Dl_info info{};
        void* const bound = ::dlsym(RTLD_DEFAULT, "malloc");
        if (!bound || !::dladdr(bound, &info) || !info.dli_fname) return HeapAllocator::other;
        const QString file = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        if (file.startsWith(QLatin1String("libc.so"))) return HeapAllocator::glibc;
        if (file.startsWith(QLatin1String("libmimalloc"))) return HeapAllocator::mimalloc;
        return HeapAllocator::other;
    }();
    return kind;
#else
    return HeapAllocator::other;
#endif
}

void configureAllocator() {
#if defined(__GLIBC__)
    if (heapAllocator() != HeapAllocator::glibc) return;
    // Blocks from 128 KiB get pages of their own, handed back when freed.
    // glibc otherwise raises this bound to the largest block freed so far,
    // and after the megabytes of a vault's index texts had come and gone
    // their successors were carved from the heap, which then kept the space:
    // about 20 MB more resident with a 10,000-note vault open.
    if (!qEnvironmentVariableIsSet("MALLOC_MMAP_THRESHOLD_")) ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX")) return;
    // Measured with a 10,000-note vault: the peak of the first open fell by
    // about 50 MB, a full rebuild took about a tenth longer.
    ::mallopt(M_ARENA_MAX, 2);
#endif
}

std::optional<bool> onMainArena() {
#if defined(__GLIBC__) && !defined(TESSIK_SANITIZER_RUNTIME)
    if (heapAllocator() != HeapAllocator::glibc) return std::nullopt;
    // Larger than the per-thread caches take, so it comes from the thread's own arena.
    constexpr size_t kProbeBytes = 4096;
    void* probe = ::malloc(kProbeBytes);
    if (!probe) return std::nullopt;
    // Kept from being folded away with its free.
    asm volatile("" : : "r"(probe) : "memory");
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    const bool main = at >= reinterpret_cast<std::uintptr_t>(&_end) && at < reinterpret_cast<std::uintptr_t>(::sbrk(0));
    ::free(probe);
    return main;
#else
    return std::nullopt;
#endif
}

void runOffCallersArena(std::optional<bool> callerOnMain, const std::function<void()>& work) {
    constexpr int kTries = 2;
    std::function<void(int)> attempt = [&](int tries) {
        if (callerOnMain && tries < kTries && onMainArena() == callerOnMain) {
            try {
                std::thread next(attempt, tries + 1);
                next.join();
                return;
            } catch (const std::system_error&) {
                // No thread to be had: this one does the work after all.
            }
        }
        work();
    };
    attempt(0);
}

void configureScriptEngine() {
    // Qt compiles from a function's third call. A window's first frame calls
    // each binding of a list's rows once a row, so the main window compiled
    // dozens of functions it then hardly ran again (about 8 % of its first
    // frame); from the hundredth call what runs often is still compiled.
    if (!qEnvironmentVariableIsSet("QV4_JIT_CALL_THRESHOLD")) qputenv("QV4_JIT_CALL_THRESHOLD", "100");
}

void returnFreedMemoryToSystem() {
#if defined(__GLIBC__)
    QThreadPool::globalInstance()->start([] { returnFreedMemoryToSystemHere(); });
#endif
}

void returnFreedMemoryToSystemHere() {
#if defined(__GLIBC__)
    switch (heapAllocator()) {
    case HeapAllocator::glibc: ::malloc_trim(0); break;
    case HeapAllocator::mimalloc: {
        // Looked up, not linked: the library also goes into programs that
        // keep glibc's allocator (the tests). Forced, it frees this thread's
        // empty pages and hands back the segments kept for reuse at once
        // rather than after its delay.
        using Collect = void (*)(bool);
        static const auto collect = reinterpret_cast<Collect>(::dlsym(RTLD_DEFAULT, "mi_collect"));
        if (collect) collect(true);
        break;
    }
    case HeapAllocator::other: break;
    }
#endif
}
