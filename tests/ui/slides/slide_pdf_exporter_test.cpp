// The slide PDF read back by poppler: one page per slide of 960 points'
// width, each a single picture at three pixels per canvas unit, drawn in the
// slide's read-only form with its pictures fetched once.
#include "ui/slides/slide_pdf_exporter.h"

#include "support/coro.h"
#include "support/json_text.h"
#include "support/program_output.h"
#include "widgets/quick_fixture.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace slide_pdf_exporter_test {

QByteArray pngOf(QColor colour) {
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

DeckSpec deckOf(const char* aspect, const char* slidesJson) {
    return DeckSpec::fromJson(Json{{"version", 1}, {"title", "D"}, {"aspect_ratio", aspect}, {"slides", parseJson(slidesJson)}});
}

class SlidePdfTest : public QuickFixture {
protected:
    std::optional<QByteArray> exportDeck(const DeckSpec& deck, QList<std::pair<int, int>>* progress = nullptr) {
        SlidePdfExporter exporter(deck, slideThemeFor(deck.theme), resolver(), &engine_);
        return runSync(exporter.build([progress](int done, int total) {
            if (progress) progress->append({done, total});
        }));
    }
    SlideMediaResolver resolver() {
        return [this](QString id) -> QCoro::Task<std::optional<QByteArray>> {
            asked << id;
            if (!pictures.contains(id)) co_return std::nullopt;
            co_return std::optional<QByteArray>(pictures.value(id));
        };
    }
    QString written(const QByteArray& pdf) {
        const QString path = dir.filePath(QStringLiteral("deck%1.pdf").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
        if (qEnvironmentVariableIsSet("TESSIK_SAVE_GRABS")) {
            QFile keep(qEnvironmentVariable("TESSIK_SAVE_GRABS") + QStringLiteral("/slides%1.pdf").arg(files));
            if (keep.open(QIODevice::WriteOnly)) keep.write(pdf);
        }
        return path;
    }
    QImage page(const QString& pdf, int n) {
        const QString prefix = dir.filePath(QStringLiteral("page%1").arg(++files));
        programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("24"), QStringLiteral("-f"), QString::number(n),
                                                   QStringLiteral("-l"), QString::number(n), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                   pdf, prefix});
        return QImage(prefix + QStringLiteral(".png"));
    }

    QTemporaryDir dir;
    int files = 0;
    QHash<QString, QByteArray> pictures;
    QStringList asked;
};

TEST_F(SlidePdfTest, EachSlideIsOnePagePictureAtThreeTimesItsCanvas) {
    pictures.insert(QStringLiteral("blue.png"), pngOf(QColor(0x2050C0)));
    struct Case {
        const char* aspect;
        const char* pageSize;
        const char* pictureSize;
    };
    for (const Case& c : {Case{"16:9", "960 x 540 pts", "3840  2160"}, Case{"4:3", "960 x 720 pts", "2880  2160"}}) {
        SCOPED_TRACE(c.aspect);
        asked.clear();
        QList<std::pair<int, int>> progress;
        const std::optional<QByteArray> pdf = exportDeck(deckOf(c.aspect, R"([
            {"id":"1","layout":"cover","title":"Cover","media":{"resource_id":"blue.png"}},
            {"id":"2","layout":"bullets","title":"Points","bullets":[{"text":"one"}]},
            {"id":"3","layout":"image_text","title":"Again","media":{"resource_id":"blue.png"}}])"),
                                                         &progress);
        ASSERT_TRUE(pdf.has_value());
        EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
        EXPECT_EQ(asked, QStringList{"blue.png"}) << "a picture two slides show is fetched once";
        const QString path = written(*pdf);
        const QString info = programOutput(QStringLiteral("pdfinfo"), {path});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.pageSize))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s*\\n")))) << "no document title";
        const QStringList images = programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
        ASSERT_EQ(images.size(), 3) << "one picture a page";
        for (const QString& line : images) EXPECT_TRUE(line.simplified().contains(QString::fromLatin1(c.pictureSize).simplified())) << line.toStdString();
        EXPECT_TRUE(programOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).trimmed().isEmpty()) << "pictures, no text";
        // The cover's picture under its gradient: blue, darker towards the foot.
        const QImage cover = page(path, 1);
        ASSERT_FALSE(cover.isNull());
        const QColor top = cover.pixelColor(cover.width() / 2, 4), foot = cover.pixelColor(cover.width() / 2, cover.height() - 4);
        EXPECT_GT(top.blue(), 150);
        EXPECT_LT(top.red(), 60);
        EXPECT_LT(foot.blue(), top.blue());
        // The bullets page on the theme's paper.
        const QImage points = page(path, 2);
        const QColor paper = points.pixelColor(4, 4);
        EXPECT_NEAR(paper.red(), 0xFC, 3);
        EXPECT_NEAR(paper.blue(), 0xFA, 3);
    }
}

// An export taken while editing draws the slide as presented: no hints for
// empty texts, no Add point, no remove icons.
TEST_F(SlidePdfTest, TheCaptureIsTheReadOnlySlide) {
    const DeckSpec deck = deckOf("16:9", R"([{"id":"1","layout":"bullets","title":"","bullets":[]}])");
    const std::optional<QByteArray> pdf = exportDeck(deck);
    ASSERT_TRUE(pdf.has_value());
    const QImage empty = page(written(*pdf), 1);
    ASSERT_FALSE(empty.isNull());
    // Only the paper and the accent rule: no text of any colour.
    int ink = 0;
    for (int y = 0; y < empty.height(); ++y) {
        for (int x = 0; x < empty.width(); ++x) {
            const QColor c = empty.pixelColor(x, y);
            if (c.lightness() < 120 && (c.green() - c.red()) < 10) ++ink;
        }
    }
    EXPECT_EQ(ink, 0);
}

TEST_F(SlidePdfTest, AnEmptyDeckGivesNothingAndAsksNothing) {
    QList<std::pair<int, int>> progress;
    EXPECT_FALSE(exportDeck(DeckSpec{}, &progress).has_value());
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(asked.isEmpty());
}

}  // namespace slide_pdf_exporter_test
