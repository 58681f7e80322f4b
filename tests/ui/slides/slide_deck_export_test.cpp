// The deck export's run as the progress dialog follows it: preparing, one
// event a slide, then the file written and completed, or the failure's text;
// and the file name a note's title suggests.
#include "ui/slides/slide_deck_export.h"

#include "support/coro.h"
#include "support/json_text.h"
#include "utils/bilingual.h"
#include "widgets/quick_fixture.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace slide_deck_export_test {

using slide_deck_export::Format;

QStringList eventsOf(QCoro::AsyncGenerator<ExportProgress> events, std::optional<ExportResult>* completed = nullptr) {
    return runSync([](QCoro::AsyncGenerator<ExportProgress> events, std::optional<ExportResult>* completed) -> QCoro::Task<QStringList> {
        QStringList out;
        auto it = co_await events.begin();
        while (it != events.end()) {
            const ExportProgress& e = *it;
            if (std::holds_alternative<ExportProgressPreparing>(e)) out << "preparing";
            if (const auto* p = std::get_if<ExportProgressProcessing>(&e)) {
                out << QStringLiteral("%1/%2 %3 %4").arg(p->current).arg(p->total).arg(p->noteTitle, p->message);
            }
            if (const auto* c = std::get_if<ExportProgressCompleted>(&e)) {
                out << "completed " + c->result.artifacts.value(0).fileName;
                if (completed) *completed = c->result;
            }
            if (const auto* f = std::get_if<ExportProgressError>(&e)) out << "error " + f->message;
            co_await ++it;
        }
        co_return out;
    }(std::move(events), completed));
}

DeckSpec twoSlides() {
    return DeckSpec::fromJson(parseJson(R"({"version":1,"title":"D","slides":[
        {"id":"1","layout":"cover","title":"One"},{"id":"2","layout":"bullets","title":"Two"}]})"));
}

class SlideDeckExportTest : public QuickFixture {
protected:
    QTemporaryDir dir;
    SlideMediaResolver none = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
};

TEST_F(SlideDeckExportTest, EachFormatIsWrittenAndCompletedWithItsFile) {
    struct Case {
        Format format;
        const char* file;
        QByteArray magic;
    };
    for (const Case& c : {Case{Format::pptx, "Deck.pptx", "PK"}, Case{Format::pdf, "Deck.pdf", "%PDF"}}) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
        old.close();
        std::optional<ExportResult> result;
        const QStringList events = eventsOf(
            slide_deck_export::run(c.format, twoSlides(), "Deck", path, slideThemeFor({}), none, &engine_), &result);
        EXPECT_EQ(events, (QStringList{"preparing", "1/2 Deck Presentation", "2/2 Deck Presentation",
                                       QStringLiteral("completed ") + QString::fromLatin1(c.file)}));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outputPath, path);
        EXPECT_TRUE(result->failures.isEmpty());
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        EXPECT_TRUE(bytes.startsWith(c.magic)) << "the file there is replaced";
        EXPECT_EQ(result->artifacts.value(0).bytes, bytes);
    }
}

TEST_F(SlideDeckExportTest, AFailureOrAnEmptyDeckEndsInAnErrorAndNoCompletion) {
    const QString unwritable = dir.filePath(QStringLiteral("missing/folder/Deck.pptx"));
    QStringList events = eventsOf(slide_deck_export::run(Format::pptx, twoSlides(), "Deck", unwritable, slideThemeFor({}), none, &engine_));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.last().startsWith(QLatin1String("error The file could not be written"))) << events.join('|').toStdString();
    EXPECT_FALSE(events.join('|').contains("completed"));
    EXPECT_FALSE(QFile::exists(unwritable));
    events = eventsOf(slide_deck_export::run(Format::pdf, DeckSpec{}, "Deck", dir.filePath("e.pdf"), slideThemeFor({}), none, &engine_));
    EXPECT_EQ(events, (QStringList{"preparing", "error This presentation has no slides yet."}));
    EXPECT_FALSE(QFile::exists(dir.filePath("e.pdf")));
    // A resolver that fails ends the PowerPoint export with its text.
    SlideMediaResolver failing = [](QString) -> QCoro::Task<std::optional<QByteArray>> {
        throw IoError(QStringLiteral("attachment unreadable"));
        co_return std::nullopt;
    };
    DeckSpec pictured = twoSlides();
    pictured.slides[0].media = DeckMedia{QStringLiteral("a.png"), std::nullopt, std::nullopt, QStringLiteral("contain")};
    events = eventsOf(slide_deck_export::run(Format::pptx, pictured, "Deck", dir.filePath("f.pptx"), slideThemeFor({}), failing, &engine_));
    EXPECT_EQ(events, (QStringList{"preparing", "error attachment unreadable"}));
}

TEST(SlideDeckExportName, TheTitleBecomesAFileNameStem) {
    struct Case {
        QString title, en, zh;
    };
    const Case cases[] = {{"Q3: costs/plan?", "Q3_ costs_plan_", "Q3_ costs_plan_"},
                          {"???", "_", "_"},
                          {"  ", "Untitled presentation", "未命名演示文稿"},
                          {"a<>b|c*d\"e\\f\r\ng", "a_b_c_d_e_f_g", "a_b_c_d_e_f_g"},
                          {"  Plan  ", "Plan", "Plan"}};
    for (const Case& c : cases) {
        for (bool zh : {false, true}) {
            setInterfaceChinese(zh);
            EXPECT_EQ(slide_deck_export::exportName(c.title), zh ? c.zh : c.en) << c.title.toStdString();
        }
        setInterfaceChinese(false);
    }
}

}  // namespace slide_deck_export_test
