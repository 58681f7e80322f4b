// Decks from outside written as PowerPoint packages: every part of the
// package must be well-formed XML whatever the deck's texts hold, and the
// package must list the parts its relationships name.
#include "core/backup/zip_archive.h"
#include "models/slides/deck_spec.h"
#include "ui/slides/slide_pptx_exporter.h"
#include "utils/coro.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QXmlStreamReader>

#include <cstdlib>

namespace tessik::fuzz::deck_pptx {

void run(const uint8_t* data, size_t size) {
    std::optional<Json> parsed = json::parse(bytesOf(data, size));
    if (!parsed || !parsed->is_object()) return;
    refusalsAllowed([&] {
        const DeckSpec deck = DeckSpec::fromJson(*parsed);
        // Pictures for some names and none for others, as a note's attachments would.
        auto resolve = [](QString id) -> QCoro::Task<std::optional<QByteArray>> {
            if (id.size() % 3 == 0) co_return std::nullopt;
            co_return std::optional<QByteArray>(id.toUtf8());
        };
        SlidePptxExporter exporter(deck, slideThemeFor(deck.theme), resolve);
        const std::optional<QByteArray> bytes = coro::waitFor(exporter.build());
        if (deck.slides.isEmpty() != !bytes.has_value()) std::abort();
        if (!bytes) return;
        zip_archive::Reader reader(*bytes);
        QSet<QString> names;
        for (const zip_archive::EntryInfo& e : reader.entries()) names.insert(e.name);
        for (const zip_archive::EntryInfo& e : reader.entries()) {
            if (e.name.startsWith(QLatin1String("ppt/media/"))) continue;
            const QByteArray xml = reader.readAll(e);
            QXmlStreamReader x(xml);
            while (!x.atEnd()) x.readNext();
            if (x.hasError()) std::abort();
            if (!e.name.endsWith(QLatin1String(".rels"))) continue;
            // Every relationship's target is in the package.
            const QString base = e.name.left(e.name.indexOf(QLatin1String("_rels/")));
            static const QRegularExpression target(QStringLiteral("Target=\"([^\"]+)\""));
            for (const QRegularExpressionMatch& m : target.globalMatch(QString::fromUtf8(xml))) {
                QString path = base + m.captured(1);
                while (path.contains(QLatin1String("/../"))) {
                    const qsizetype up = path.indexOf(QLatin1String("/../"));
                    const qsizetype start = path.lastIndexOf(QLatin1Char('/'), up - 1);
                    path = path.left(start + 1) + path.mid(up + 4);
                }
                if (!names.contains(path)) std::abort();
            }
        }
    });
}

}  // namespace tessik::fuzz::deck_pptx

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "deck_pptx_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    tessik::fuzz::deck_pptx::run(data, size);
    QCoreApplication::sendPostedEvents();
    return 0;
}
