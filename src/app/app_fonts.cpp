#include "app/app_fonts.h"

#include "export/typography/asset_fonts.h"
#include "platform/thread_placement.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QRawFont>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace app_fonts {

const QList<FontAsset>& warmedFonts() {
    static const QList<FontAsset> fonts = [] {
        QList<FontAsset> list;
        for (asset_fonts::Role role : {asset_fonts::Role::latin, asset_fonts::Role::cjkRegular, asset_fonts::Role::emoji}) {
            const asset_fonts::AssetFont& f = asset_fonts::of(role);
            list.append({f.family, f.asset, f.systemFamilies});
        }
        return list;
    }();
    return fonts;
}

QString findAsset(const QString& asset) {
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString& base : {appDir, appDir + QStringLiteral("/../share/tessik-notes")}) {
        const QString path = base + QLatin1Char('/') + asset;
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

bool warmFont(const FontAsset& font) {
    const QString path = findAsset(font.asset);
    if (!path.isEmpty() && QFontDatabase::addApplicationFont(path) >= 0) return true;
    // Linux installs these fonts as system packages: loading one of its faces
    // now spares the first text that needs it the wait.
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : font.systemFamilies) {
        if (!installed.contains(family)) continue;
        const QRawFont raw = QRawFont::fromFont(QFont(family));
        if (raw.isValid()) return true;
    }
    return false;
}

namespace {

QStringList iconFontFilesOf(FcConfig* config) {
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "Material Icons", nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    QStringList files;
    for (int i = 0; found && i < found->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files << QString::fromUtf8(reinterpret_cast<const char*>(file));
    }
    if (found) FcFontSetDestroy(found);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return files;
}

}  // namespace

QStringList iconFontFiles() { return iconFontFilesOf(nullptr); }

void releaseFontconfig() {
    if (FcConfig* current = FcConfigGetCurrent()) FcConfigDestroy(current);
}

namespace {

// The system's configuration as FcInitLoadConfig loads it, less its read of
// fontconfig's folder of sample files (conf.avail), which it parses only so
// that a listing tool can describe them: 10 of the 28 million instructions of
// the set-up. Anything unusual (no configuration file, one that does not
// load, no cache folder, fontconfig's debug output asked for) takes
// FcInitLoadConfig's own road; a missing file is found before it is read, so
// fontconfig says so once.
FcConfig* loadSystemConfig() {
    if (!qEnvironmentVariableIsEmpty("FC_DEBUG")) return FcInitLoadConfig();
    FcConfig* config = FcConfigCreate();
    if (!config) return FcInitLoadConfig();
    FcChar8* file = FcConfigGetFilename(config, nullptr);
    bool usable = file != nullptr;
    FcStrFree(file);
    usable = usable && FcConfigParseAndLoad(config, nullptr, FcTrue);
    if (usable) {
        FcStrList* cacheDirs = FcConfigGetCacheDirs(config);
        usable = cacheDirs && FcStrListNext(cacheDirs);
        if (cacheDirs) FcStrListDone(cacheDirs);
    }
    if (usable) return config;
    FcConfigDestroy(config);
    return FcInitLoadConfig();
}

}  // namespace

bool setUpFontconfig() {
    static const char kRejectCompressedIcons[] = R"(<?xml version="1.0"?>
<fontconfig><selectfont><rejectfont>
  <glob>*/MaterialIcons-Regular.woff</glob>
  <glob>*/MaterialIcons-Regular.woff2</glob>
</rejectfont></selectfont></fontconfig>)";
    FcConfig* config = loadSystemConfig();
    if (!config) return false;
    // A system with only the compressed copies keeps them.
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRejectCompressedIcons), FcTrue) ||
        !FcConfigBuildFonts(config) || iconFontFilesOf(config).isEmpty() || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    // The current configuration holds its own reference from here on; ours
    // kept it alive past Qt's release of it at exit.
#if FC_VERSION >= 21391
    FcConfigDestroy(config);
#endif
    return true;
}

namespace {

struct FontconfigSetUp {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    bool configured = false;
    bool failed = false;
    // What the thread does after the setup: waits for the application, reads
    // Qt's font list, or ends.
    enum class Then { wait, readList, end } then = Then::wait;
    QStringList families;
    std::function<void()> after;
    // The thread's system id while it runs, else 0.
    std::atomic<long> threadId{0};
};

FontconfigSetUp& fontconfigSetUp() {
    static FontconfigSetUp setUp;
    return setUp;
}

}  // namespace

void startFontconfigSetUp() {
    FontconfigSetUp& s = fontconfigSetUp();
    if (s.thread.joinable()) return;
    s.configured = false;
    s.failed = false;
    s.then = FontconfigSetUp::Then::wait;
    const int makerCpu = thread_placement::currentCpu();
    s.thread = std::thread([&s, makerCpu] {
        // A new thread often starts on its maker's core and held the main
        // thread off it for milliseconds while the other core idled.
        thread_placement::moveOff(0, makerCpu);
#if defined(__linux__)
        s.threadId = ::gettid();
        // Beside the main thread, not ahead of it: sharing a core, the set-up
        // held it for up to 6 ms while the main thread made the application
        // and the engine, which the window's load waits for first.
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 3);
#endif
        const bool ok = setUpFontconfig();
        std::unique_lock lock(s.mutex);
        s.configured = true;
        s.failed = !ok;
        s.changed.notify_all();
        s.changed.wait(lock, [&s] { return s.then != FontconfigSetUp::Then::wait; });
        if (s.then != FontconfigSetUp::Then::readList) {
            s.threadId = 0;
            return;
        }
        const QStringList families = std::exchange(s.families, {});
        const std::function<void()> after = std::exchange(s.after, {});
        lock.unlock();
        // Qt's font database has a lock of its own: a text laid out meanwhile
        // waits for the list instead of reading it a second time.
        (void)QFontDatabase::families();
        for (const QString& family : families) (void)QFontMetricsF(QFont(family)).height();
        if (after) after();
        s.threadId = 0;
    });
}

long fontconfigSetUpThreadId() { return fontconfigSetUp().threadId; }

void readFontListBeside(const QStringList& families, std::function<void()> after) {
    FontconfigSetUp& s = fontconfigSetUp();
    std::lock_guard lock(s.mutex);
    if (s.then == FontconfigSetUp::Then::wait) {
        s.then = FontconfigSetUp::Then::readList;
        s.families = families;
        s.after = std::move(after);
    }
    s.changed.notify_all();
}

void finishFontconfigSetUp() {
    FontconfigSetUp& s = fontconfigSetUp();
    if (!s.thread.joinable()) return;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&s] { return s.configured; });
    if (s.failed) qDebug("[fonts] fontconfig left to Qt");
    s.failed = false;
}

void endFontconfigSetUp() {
    FontconfigSetUp& s = fontconfigSetUp();
    if (!s.thread.joinable()) return;
    finishFontconfigSetUp();
    {
        std::lock_guard lock(s.mutex);
        if (s.then == FontconfigSetUp::Then::wait) s.then = FontconfigSetUp::Then::end;
        s.changed.notify_all();
    }
    s.thread.join();
}

void warmUpFonts() {
    auto queue = std::make_shared<QList<FontAsset>>(warmedFonts());
    auto step = std::make_shared<std::function<void()>>();
    *step = [queue, step] {
        if (queue->isEmpty()) {
            *step = nullptr;  // break the cycle
            return;
        }
        const FontAsset font = queue->takeFirst();
        if (!warmFont(font)) qDebug().noquote() << "[fonts] not available:" << font.family;
        QTimer::singleShot(0, QCoreApplication::instance(), [step] {
            if (*step) (*step)();
        });
    };
    QTimer::singleShot(0, QCoreApplication::instance(), [step] {
        if (*step) (*step)();
    });
}

}  // namespace app_fonts
