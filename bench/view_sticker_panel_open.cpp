// The sticker panel opened on My Library with 100 pictures: from the call to
// the first frame that draws every thumbnail, the library started cold (its
// index and each picture decrypted), next to the 16 ms frame budget and
// against the floor of a cold library decrypting the same 100 pictures once,
// measured turn about in the same run. "budget_share" is our first frame over
// 16 ms; "ratio" is ours over the floor; "tiles_frame_ms" the first frame
// with the tiles laid out. Offscreen, software scene graph.
#include "bench_main.h"

#include "core/sticker/material_library_service.h"
#include "core/sticker/recent_usage_service.h"
#include "platform/keychain.h"
#include "utils/coro.h"
#include "widgets/decorations/sticker_panel.h"
#include "widgets/decorations/user_sticker_images.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <chrono>

Q_IMPORT_QML_PLUGIN(TessikPlugin)

namespace {

constexpr int kItems = 100;
constexpr double kFrameBudgetMs = 16.0;

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

QByteArray picture(int i) {
    QImage image(160, 160, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv((i * 37) % 360, 180, 220));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(10 + i % 20, 10, 120, 130 - i % 30));
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// The thumbnails read from the library under test.
class LibrarySource : public UserStickerSource {
public:
    explicit LibrarySource(MaterialLibraryService* library) : library_(library) {}
    bool noteLocked(const QString&) override { return false; }
    std::optional<QByteArray> cachedLibraryBytes(const QString& id) override { return library_->cachedBytes(id); }
    QCoro::Task<std::optional<QByteArray>> libraryBytes(QString id) override {
        auto reading = library_->readBytes(std::move(id));
        co_return co_await std::move(reading);
    }
    QCoro::Task<std::optional<QByteArray>> vaultBytes(QString) override { co_return std::nullopt; }
    void addToLibrary(const QByteArray&) override {}

private:
    MaterialLibraryService* library_;
};

struct Bench {
    QTemporaryDir dir;
    MemoryKeychain keychain{true};
    RecentUsageService recent;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QStringList ids;

    MaterialLibraryService::Options options() { return {QDir(dir.path()).filePath(QStringLiteral("library")), &keychain, {}}; }

    Bench() {
        recent.init(dir.path());
        MaterialLibraryService library(options());
        coro::waitFor(library.init());
        for (int i = 0; i < kItems; ++i) {
            const AddPngResult added = coro::waitFor(library.addPng(picture(i)));
            if (added.item) ids << added.item->resourceId;
        }
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 1000; height: 800; visible: true; Item { objectName: \"page\"; anchors.fill: parent } }",
                          QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        root.reset(component.create());
    }
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(root.get()); }
    QQuickItem* page() const { return window()->contentItem()->childItems().value(0); }

    static bool allLoaded(const QStringList& ids) {
        for (const QString& id : ids) {
            if (UserStickerImages::instance().lookup(id, QString(), QString()).state != UserStickerLoadState::loaded) return false;
        }
        return true;
    }

    // Opening to the first frame with every thumbnail; -1 when none came.
    // `gridMs`: to the first frame with the 100 tiles, thumbnails or not.
    double open(double* gridMs = nullptr) {
        MaterialLibraryService library(options());
        UserStickerImages::instance().setSource(std::make_unique<LibrarySource>(&library));
        const auto t0 = std::chrono::steady_clock::now();
        // Cold: the key and the index are read again, as at the app's start.
        coro::waitFor(library.init());
        StickerPanelInputs inputs{{}, QStringLiteral("#FDF6E3"), &recent, &library};
        auto* state = new StickerPanelState(std::move(inputs));
        state->selectTab(StickerPanelState::kLibraryTab);
        DialogPresentation how;
        how.animate = false;
        if (!presentDialog(page(), state, QStringLiteral("widgets/decorations/StickerPanel.qml"), how)) return -1;
        QPointer<StickerPanelState> alive(state);
        bool showing = false, done = false, grid = false;
        double gridAt = -1;
        auto sync = QObject::connect(window(), &QQuickWindow::beforeSynchronizing, window(), [&] {
            grid = alive && alive->libraryItems().size() == kItems;
            showing = grid && allLoaded(ids);
        }, Qt::DirectConnection);
        auto swap = QObject::connect(window(), &QQuickWindow::frameSwapped, [&] {
            if (grid && gridAt < 0) gridAt = msSince(t0);
            done = done || showing;
        });
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 20000) {
            window()->update();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        const double ms = msSince(t0);
        QObject::disconnect(sync);
        QObject::disconnect(swap);
        if (alive) alive->close();
        QElapsedTimer gone;
        gone.start();
        while (alive && gone.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        UserStickerImages::instance().setSource(nullptr);
        if (gridMs) *gridMs = gridAt;
        return done ? ms : -1;
    }

    // The floor: a cold library decrypting the same pictures once.
    double floor() {
        const auto t0 = std::chrono::steady_clock::now();
        MaterialLibraryService library(options());
        coro::waitFor(library.init());
        qsizetype bytes = 0;
        for (const QString& id : ids) bytes += coro::waitFor(library.readBytes(id)).value_or(QByteArray()).size();
        benchmark::DoNotOptimize(bytes);
        return msSince(t0);
    }
};

void BM_StickerPanelFirstFrameWith100LibraryItems(benchmark::State& state) {
    Bench b;
    if (b.ids.size() != kItems || !b.window()) {
        state.SkipWithError("the library or the window could not be made");
        return;
    }
    (void)b.open();  // warm caches
    double ours = 0, floorMs = 0, gridTotal = 0;
    for (auto _ : state) {
        const double f = b.floor();
        double gridMs = -1;
        const double o = b.open(&gridMs);
        gridTotal += gridMs;
        if (o < 0) {
            state.SkipWithError("no frame with every thumbnail within 20 s");
            return;
        }
        ours += o;
        floorMs += f;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floorMs);
    state.counters["frame_budget_ms"] = kFrameBudgetMs;
    state.counters["budget_share"] = ours / double(state.iterations()) / kFrameBudgetMs;
    // The first frame with the tiles laid out, before their pictures.
    state.counters["tiles_frame_ms"] = gridTotal / double(state.iterations());
}
BENCHMARK(BM_StickerPanelFirstFrameWith100LibraryItems)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
