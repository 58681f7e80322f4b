// Note content for other views, each as "ratio" to a floor measured in the
// same iterations:
// - a note's thumbnail (its document read into the page, its 4000 × 3000
//   cover decoded, the page painted and encoded as a 600 × 800 PNG), to
//   QImage::scaled of that cover, decoded once, to 600 × 800;
// - a rename's rewrite of 1,000 linking notes (each read through the note
//   store's outside edit, its wiki spans rewritten, written back), to
//   reading and writing each of them once.
#include "bench_main.h"
#include "import/wiki_link_rename.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_service/note_service.h"
#include "utils/coro.h"
#include "widgets/thumbnails/thumbnail_generator.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <chrono>

namespace {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point t0) { return std::chrono::duration<double, std::milli>(Steady::now() - t0).count(); }

QByteArray coverPng() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(0x2b, 0x4c, 0x7e));
    g.setColorAt(1, QColor(0xff, 0xb3, 0x47));
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void BM_ThumbnailOfANoteWithA4000x3000Cover(benchmark::State& state) {
    const QByteArray cover = coverPng();
    const QImage decoded = QImage::fromData(cover, "PNG");
    Json note = Json{{"meta", {{"title", "Harbour at dusk"}, {"cover_image_id", "cover.png"}, {"subtitle", "Evening"}}},
                     {"doc", {{"root", Json::array()}, {"blocks", Json::object()}}}};
    for (int i = 0; i < 20; ++i) {
        const std::string id = "p" + std::to_string(i);
        note["doc"]["root"].push_back(id);
        note["doc"]["blocks"][id] = Json{{"id", id}, {"type", i % 5 ? "paragraph" : "heading"},
                                         {"content", {{"text", "A line of the harbour note, number " + std::to_string(i)}}}};
    }
    thumbnail_generator::ImageLoader load = [cover](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return cover; };
    double ours = 0, floor = 0;
    for (auto _ : state) {
        auto t0 = Steady::now();
        const std::optional<QByteArray> png = coro::waitFor(thumbnail_generator::render(note, {}, load));
        const double o = msSince(t0);
        if (!png) {
            state.SkipWithError("no thumbnail");
            return;
        }
        t0 = Steady::now();
        const QImage scaled = decoded.scaled(600, 800, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
        floor += msSince(t0);
        ours += o;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floor);
}
BENCHMARK(BM_ThumbnailOfANoteWithA4000x3000Cover)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RenameRewriteOver1000LinkingNotes(benchmark::State& state) {
    QTemporaryDir dir;
    EncryptedRepo::Options o;
    o.newVaultIterations = 1000;
    std::shared_ptr<EncryptedRepo> repo =
        EncryptedRepo::create([](QString) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench"); }, {}, o);
    coro::waitFor(repo->init(dir.filePath(QStringLiteral("vault"))));
    EncryptedRepo::setCurrent(repo);
    for (int start = 0; start < 1000; start += 500) {
        Json notes = Json::array();
        for (int i = start; i < start + 500; ++i) {
            notes.push_back(Json{{"title", "Linking " + std::to_string(i)},
                                 {"content", "Words of note " + std::to_string(i) + " about [[Harbour]] and the tide"}});
        }
        coro::waitFor(NoteService::instance().apiCreateNoteBatch(std::move(notes)));
    }
    QStringList ids;
    for (const IndexRecord& r : repo->allRecords()) ids << r.id;
    NoteService& notes = NoteService::instance();
    double ours = 0, floor = 0;
    QString from = QStringLiteral("Harbour"), to = QStringLiteral("Port");
    for (auto _ : state) {
        int rewritten = 0;
        auto t0 = Steady::now();
        for (const QString& id : ids) {
            std::optional<Json> doc = coro::waitFor(notes.beginOutsideEdit(id));
            if (!doc || wiki_rename::updatePrimaryJsonWikiTargets(*doc, from, to) == 0) continue;
            coro::waitFor(notes.finishOutsideEdit(id, std::move(*doc)));
            ++rewritten;
        }
        const double o = msSince(t0);
        if (rewritten != ids.size()) {
            state.SkipWithError("not every note was rewritten");
            return;
        }
        std::swap(from, to);
        t0 = Steady::now();
        for (const QString& id : ids) {
            std::optional<Json> doc = coro::waitFor(repo->readPrimaryJson(id));
            if (doc) coro::waitFor(repo->writePrimaryJson(id, std::move(*doc)));
        }
        floor += msSince(t0);
        ours += o;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, ours, floor);
    EncryptedRepo::setCurrent(nullptr);
}
BENCHMARK(BM_RenameRewriteOver1000LinkingNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
