// A note's thumbnail: what its document gives the page (tags, pictures,
// style, header texts), and the page painted into a 600 × 800 PNG for each
// header preset and the block kinds it draws small. TESSIK_SAVE_GRABS=<dir>
// keeps the pictures for a look.
#include "widgets/thumbnails/canvas_mini_painter.h"
#include "widgets/thumbnails/thumbnail_document_renderer.h"
#include "widgets/thumbnails/thumbnail_generator.h"

#include "support/coro.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <stdexcept>

namespace tessik::detail_thumbnail_generator_test {

QImage decoded(const QByteArray& png) { return QImage::fromData(png, "PNG"); }

QByteArray pngOf(const QSize& size, const QColor& color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

void keep(const QByteArray& png, const QString& name) {
    const QByteArray dir = qgetenv("TESSIK_SAVE_GRABS");
    if (dir.isEmpty()) return;
    QFile f(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
    if (f.open(QIODevice::WriteOnly)) f.write(png);
}

// A note with every kind of block the page draws small.
Json fixtureNote(const QString& preset) {
    Json note = parseJson(R"({
      "meta": {"title": "Field notes", "subtitle": "  Spring survey ", "author_line": "A. Walker",
               "abstract_text": "Counts of birds along the river, morning and evening.", "cover_image_id": "cover.png"},
      "tags": {"assignments": [{"tag_id": "t1"}, {"tag_id": "t2"}, {"tag_id": "t3"}, {"tag_id": "t4"}]},
      "doc": {"root": ["h", "p", "l", "t", "q", "c", "tb", "hr", "cv", "ink", "dg", "img"], "blocks": {
        "h": {"id": "h", "type": "heading", "content": {"level": 2, "text": "Results"}},
        "p": {"id": "p", "type": "paragraph", "content": {"text": "Forty-two herons, a bold count.",
              "spans": [{"start": 20, "end": 24, "kind": "bold"}, {"start": 0, "end": 9, "kind": "wiki"}]}},
        "l": {"id": "l", "type": "list_item", "content": {"text": "Morning: 30"}},
        "t": {"id": "t", "type": "todo_item", "content": {"text": "Evening walk", "checked": true}},
        "q": {"id": "q", "type": "blockquote", "content": {"text": "Herons wait."}},
        "c": {"id": "c", "type": "code_block", "content": {"text": "count = 42"}},
        "tb": {"id": "tb", "type": "table", "content": {"cells": [[{"text": "Bird"}, {"text": "N"}], [{"text": "Heron"}, {"text": "42"}]]}},
        "hr": {"id": "hr", "type": "hr"},
        "cv": {"id": "cv", "type": "canvas", "content": {"canvas_data": {"nodes": [
              {"id": "a", "type": "text", "x": 0, "y": 0, "width": 200, "height": 100, "text": "River"},
              {"id": "b", "type": "text", "x": 300, "y": 0, "width": 200, "height": 100, "text": "Marsh", "color": "#FFCC80"}],
              "edges": [{"id": "e", "from_node": "a", "to_node": "b", "color": "#FF0000"}]}}},
        "ink": {"id": "ink", "type": "ink_canvas", "attrs": {"stroke_blob_id": "s1"}},
        "dg": {"id": "dg", "type": "diagram", "content": {"text": "graph TD; A-->B", "language": "mermaid"}},
        "img": {"id": "img", "type": "asset", "content": {"resource_id": "missing.png"}}}}})");
    if (!preset.isEmpty()) note["meta"]["header_preset_id"] = preset.toStdString();
    return note;
}

TEST(ThumbnailGenerator, ColoursFromHexTextFallBackToThePaperDefault) {
    const struct {
        const char* text;
        QRgb want;
    } cases[] = {{"#abcdef", 0xFFABCDEF}, {"abcdef", 0xFFABCDEF}, {" 80abcdef ", 0x80ABCDEF},
                 {"xyz", 0xFFEFF3E8},     {"", 0xFFEFF3E8},       {"#", 0xFFEFF3E8}};
    for (const auto& c : cases) {
        EXPECT_EQ(thumbnail_generator::parseColor(QString::fromLatin1(c.text)).rgba(), c.want) << c.text;
    }
}

TEST(ThumbnailGenerator, TagTextsComeFromTheAssignmentsNamesOnceEachElseTheLegacyList) {
    const Json assigned = parseJson(R"({"tags": {"assignments": [{"tag_id": "a"}, {"tag_id": "a"}, {"tag_id": "b"},
                                        {"tag_id": ""}, {"tag_id": "c"}]}, "meta": {"tags": ["legacy"]}})");
    const thumbnail_generator::TagName names = [](const QString& id) {
        return id == u"c" ? QString() : QStringLiteral("Birds");  // b is named as a is; c has no name
    };
    EXPECT_EQ(thumbnail_generator::extractTags(assigned, names), (QStringList{"Birds", "c"}));
    const Json legacy = parseJson(R"({"tags": {"assignments": []}, "meta": {"tags": ["x", "", "x", "y", 3]}})");
    EXPECT_EQ(thumbnail_generator::extractTags(legacy, names), (QStringList{"x", "y"}));
}

TEST(ThumbnailGenerator, OnlyTheFirstThirtyExistingBlocksLoadTheirPictures) {
    Json blocks = Json::object();
    QStringList root{"gone"};
    for (int i = 0; i < 31; ++i) {
        const std::string id = "b" + std::to_string(i);
        blocks[id] = i == 0 || i == 30 ? Json{{"type", "asset"}, {"content", {{"resource_id", "r" + std::to_string(i)}}}}
                                       : Json{{"type", "paragraph"}};
        root << QString::fromStdString(id);
    }
    EXPECT_EQ(thumbnail_generator::collectImageIds(root, blocks), QStringList{"r0"});
}

TEST(ThumbnailGenerator, TheDocumentDecidesWhetherAndWithWhatAPageIsDrawn) {
    const thumbnail_generator::Style style;
    for (const char* bad : {R"({})", R"({"doc": {"blocks": {}}})", R"({"doc": {"root": {}, "blocks": {}}})",
                            R"({"doc": {"root": [], "blocks": []}})", R"({"meta": {"title": 5}, "doc": {"root": [], "blocks": {}}})"}) {
        EXPECT_FALSE(thumbnail_generator::pageFor(parseJson(bad), style, {}).has_value()) << bad;
    }
    const auto bare = thumbnail_generator::pageFor(parseJson(R"({"doc": {"root": [], "blocks": {}}})"), style, {});
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->title, "");
    EXPECT_FALSE(bare->subtitle || bare->authorLine || bare->abstractText || bare->headerPresetId);
    EXPECT_EQ(bare->paperColor.rgba(), 0xFFEFF3E8);

    thumbnail_generator::Style system;
    system.fontFamily = QStringLiteral("系统默认");
    system.paperColor = QStringLiteral("#FFFFFF");
    const auto styled = thumbnail_generator::pageFor(parseJson(R"({"meta": {"title": " Kept ", "subtitle": "  ",
        "style_override": {"font_family": "", "paper_color": "#abcdef", "lined": true, "line_height": 30}},
        "doc": {"root": [], "blocks": {}}})"), system, {});
    ASSERT_TRUE(styled.has_value());
    EXPECT_EQ(styled->title, " Kept ") << "the title as stored";
    EXPECT_FALSE(styled->subtitle.has_value()) << "blank counts as absent";
    EXPECT_FALSE(styled->fontFamily.has_value()) << "the system font";
    EXPECT_EQ(styled->paperColor.rgba(), 0xFFABCDEF);
    EXPECT_TRUE(styled->lined);
    EXPECT_DOUBLE_EQ(styled->lineHeight, 30);
}

TEST(ThumbnailDocumentRenderer, KindsItCannotDrawAreSkippedUncountedAndThirtyAreDrawnAtMost) {
    ThumbnailPage page;
    for (int i = 0; i < 40; ++i) {
        const std::string id = "b" + std::to_string(i);
        page.blocks[id] = Json{{"id", id}, {"type", i % 2 ? "paragraph" : "mystery"}};
        page.rootIds << QString::fromStdString(id);
    }
    page.rootIds.prepend(QStringLiteral("nowhere"));
    EXPECT_EQ(ThumbnailDocumentRenderer(page).drawnBlockIds().size(), 20);
    for (int i = 40; i < 80; ++i) {
        const std::string id = "b" + std::to_string(i);
        page.blocks[id] = Json{{"id", id}, {"type", "hr"}};
        page.rootIds << QString::fromStdString(id);
    }
    const QStringList drawn = ThumbnailDocumentRenderer(page).drawnBlockIds();
    EXPECT_EQ(drawn.size(), 30);
    EXPECT_EQ(drawn.first(), "b1");
    EXPECT_EQ(ThumbnailDocumentRenderer::headerFor(QStringLiteral("newspaper")).coverAspect, 4.5);
    EXPECT_EQ(ThumbnailDocumentRenderer::headerFor(QStringLiteral("academic")).centred, true);
    EXPECT_EQ(ThumbnailDocumentRenderer::headerFor(QStringLiteral("other")).titleSize, 22);
}

// Every preset: a 600 × 800 picture, the cover across the top, the paper below.
TEST(ThumbnailGenerator, EachHeaderPresetGivesASixHundredByEightHundredPictureOnItsPaper) {
    for (const char* preset : {"", "minimal", "classic", "magazine", "newspaper", "academic"}) {
        const QByteArray cover = pngOf(QSize(400, 300), QColor(0xC0, 0x20, 0x20));
        thumbnail_generator::ImageLoader load = [cover](QString id) -> QCoro::Task<std::optional<QByteArray>> {
            if (id == u"cover.png") co_return cover;
            co_return std::nullopt;
        };
        thumbnail_generator::Style style;
        style.paperColor = QStringLiteral("#F4F0E6");
        const std::optional<QByteArray> png =
            runSync(thumbnail_generator::render(fixtureNote(QString::fromLatin1(preset)), style, load));
        ASSERT_TRUE(png.has_value()) << preset;
        keep(*png, QStringLiteral("thumbnail-") + (preset[0] ? QString::fromLatin1(preset) : QStringLiteral("default")));
        const QImage image = decoded(*png);
        EXPECT_EQ(image.size(), QSize(600, 800)) << preset;
        EXPECT_EQ(image.pixelColor(300, 20), QColor(0xC0, 0x20, 0x20)) << preset << ": the cover";
        const double aspect = QString::fromLatin1(preset) == u"newspaper" ? 4.5 : 3.6;
        EXPECT_NE(image.pixelColor(300, int(2 * 300 / aspect) - 4), QColor(0xF4, 0xF0, 0xE6)) << preset;
        EXPECT_EQ(image.pixelColor(300, int(2 * 300 / aspect) + 6), QColor(0xF4, 0xF0, 0xE6)) << preset << ": paper below";
    }
}

// The blocks lower down on a page of their own: a table, a whiteboard, a
// handwriting and a diagram placeholder and a picture that did not load.
TEST(ThumbnailGenerator, TablesWhiteboardsAndPlaceholdersAreDrawnSmall) {
    Json note = fixtureNote({});
    note["meta"] = Json{{"title", "Lower blocks"}};
    Json& root = note["doc"]["root"];
    root = Json::array({"tb", "cv", "ink", "dg", "img", "hr"});
    const std::optional<QByteArray> png = runSync(thumbnail_generator::render(note, {}, {}));
    ASSERT_TRUE(png.has_value());
    keep(*png, QStringLiteral("thumbnail-blocks"));
    const QImage image = decoded(*png);
    ASSERT_EQ(image.size(), QSize(600, 800));
    // The whiteboard's right node in its own colour, somewhere in the miniature's band.
    bool orange = false;
    for (int y = 0; y < 800 && !orange; y += 2) {
        for (int x = 0; x < 600 && !orange; x += 2) orange = image.pixelColor(x, y) == QColor(0xFF, 0xCC, 0x80);
    }
    EXPECT_TRUE(orange) << "the whiteboard's node is drawn";
    const auto text = thumbnail_generator::pageFor(note, {}, {});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(ThumbnailDocumentRenderer(*text).drawnBlockIds(), (QStringList{"tb", "cv", "ink", "dg", "img", "hr"}));
}

// The page alone, painted at one pixel per unit.
QImage paintPage(const ThumbnailPage& page) {
    QImage image(300, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    ThumbnailDocumentRenderer(page).paint(painter);
    return image;
}

// Pixels that pass the test, and the rows and columns they span.
struct Found {
    int count = 0;
    QRect span;
};
template <typename Test>
Found find(const QImage& image, Test test) {
    Found f;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!test(image.pixelColor(x, y))) continue;
            ++f.count;
            f.span = f.span.isNull() ? QRect(x, y, 1, 1) : f.span.united(QRect(x, y, 1, 1));
        }
    }
    return f;
}

// A page of the note with just these blocks, and what the store and the
// diagram cache answered for them.
ThumbnailPage pageWith(const Json& blocks, QHash<QString, InkLoadResult> ink, QHash<QString, QImage> diagrams) {
    Json note = parseJson(R"({"meta": {"title": "Drawings"}, "doc": {"root": [], "blocks": {}}})");
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        note["doc"]["root"].push_back(it.key());
        note["doc"]["blocks"][it.key()] = *it;
    }
    std::optional<ThumbnailPage> page = thumbnail_generator::pageFor(note, {}, {});
    EXPECT_TRUE(page.has_value());
    page->inkResults = std::move(ink);
    page->diagramImages = std::move(diagrams);
    return *page;
}

// Drawings come from the ink store by blob id and diagrams from the diagram
// cache only; each is drawn into its box, and what failed leaves the block
// its plain box or its source.
TEST(ThumbnailGenerator, DrawingsFromTheStoreAndCachedDiagramsAreDrawnIntoTheirBoxes) {
    const Json doc = parseJson(R"({"doc": {"root": [], "blocks": {
        "ink": {"id": "ink", "type": "ink_canvas", "attrs": {"stroke_blob_id": "s1", "width": 1000, "height": 500}},
        "locked": {"id": "locked", "type": "ink_canvas", "attrs": {"stroke_blob_id": "s2"}},
        "broken": {"id": "broken", "type": "ink_canvas", "attrs": {"stroke_blob_id": "s3"}},
        "empty": {"id": "empty", "type": "ink_canvas", "attrs": {}},
        "dg": {"id": "dg", "type": "diagram", "content": {"text": "graph TD; A-->B", "options": {"theme": "dark"}}},
        "seq": {"id": "seq", "type": "diagram", "content": {"text": "sequenceDiagram", "language": "mermaid"}},
        "blank": {"id": "blank", "type": "diagram", "content": {"text": "   "}}}}})");
    InkStroke red;
    red.color = 0xFFFF0000;
    red.width = 40;
    red.points = {InkPoint(100, 250), InkPoint(900, 250)};
    QStringList asked;
    thumbnail_generator::InkLoader load = [&asked, red](QString blobId) -> QCoro::Task<InkLoadResult> {
        asked << blobId;
        if (blobId == u"s2") co_return InkLoadResultLocked{};
        if (blobId == u"s3") throw std::runtime_error("blob unreadable");
        co_return InkLoadResultLoaded{{red}, {}};
    };
    const QHash<QString, InkLoadResult> ink = runSync(thumbnail_generator::loadInkResults(doc, load));
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"s1", "s2", "s3"})) << "a block without a blob asks for nothing";
    EXPECT_EQ(ink.size(), 2) << "the unreadable one is left out";
    EXPECT_TRUE(std::holds_alternative<InkLoadResultLoaded>(ink.value(QStringLiteral("ink"))));
    EXPECT_TRUE(std::holds_alternative<InkLoadResultLocked>(ink.value(QStringLiteral("locked"))));

    QStringList peeked;
    const QByteArray green = pngOf(QSize(100, 400), QColor(0x20, 0xA0, 0x40));
    const QHash<QString, QImage> diagrams = thumbnail_generator::loadDiagramImages(
        doc, [&](const QString& source, const QString& language, const Json& options) -> std::optional<QByteArray> {
            peeked << language + QLatin1Char(':') + source + QLatin1Char(':') + json::dumpString(options);
            if (source.startsWith(u"sequence")) return QByteArray("not a picture");
            return green;
        });
    peeked.sort();
    EXPECT_EQ(peeked, (QStringList{R"(mermaid:graph TD; A-->B:{"theme":"dark"})", "mermaid:sequenceDiagram:null"}));
    EXPECT_EQ(diagrams.keys(), QList<QString>{QStringLiteral("dg")}) << "bytes that do not decode are left out";

    const auto reddish = [](const QColor& c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; };
    const auto greenish = [](const QColor& c) { return c.red() < 60 && c.green() > 140 && c.blue() < 90; };
    const auto marked = [](const QColor& c) { return c.lightness() < 200; };
    const Json& blocks = doc["doc"]["blocks"];
    const QImage empty = paintPage(pageWith(Json::object(), {}, {}));

    // The drawing's whole page fitted into the 110-high box and centred:
    // 1000 × 500 into 272 × 110 is scaled 0.22, the stroke 176 long.
    const QImage drawn = paintPage(pageWith(Json{{"ink", blocks["ink"]}}, ink, {}));
    keep([&] { QByteArray b; QBuffer f(&b); f.open(QIODevice::WriteOnly); drawn.save(&f, "PNG"); return b; }(),
         QStringLiteral("thumbnail-ink"));
    const Found stroke = find(drawn, reddish);
    EXPECT_GT(stroke.count, 300);
    EXPECT_NEAR(stroke.span.center().x(), 150, 3);
    EXPECT_NEAR(stroke.span.width(), 176 + 9, 6);
    // Locked: a padlock in the middle of the box; unreadable: the box alone.
    const int marksLocked = find(paintPage(pageWith(Json{{"locked", blocks["locked"]}}, ink, {})), marked).count;
    const int marksBroken = find(paintPage(pageWith(Json{{"broken", blocks["broken"]}}, ink, {})), marked).count;
    const int marksEmpty = find(empty, marked).count;
    EXPECT_GT(marksLocked, marksBroken + 30);
    EXPECT_LE(marksBroken, marksEmpty + 10) << "a failed drawing leaves a box of the paper";
    EXPECT_EQ(find(paintPage(pageWith(Json{{"broken", blocks["broken"]}}, ink, {})), reddish).count, 0);

    // A cached picture taller than wide: 140 high at most, fitted and centred.
    const Found picture = find(paintPage(pageWith(Json{{"dg", blocks["dg"]}}, {}, diagrams)), greenish);
    EXPECT_NEAR(picture.span.height(), 140, 2);
    EXPECT_NEAR(picture.span.width(), 35, 2);
    EXPECT_NEAR(picture.span.center().x(), 150, 2);
    // Without one, the language and the source; a blank source draws nothing.
    EXPECT_GT(find(paintPage(pageWith(Json{{"seq", blocks["seq"]}}, {}, diagrams)), marked).count, marksEmpty + 100);
    EXPECT_EQ(find(paintPage(pageWith(Json{{"blank", blocks["blank"]}}, {}, diagrams)), marked).count, marksEmpty);
}

TEST(CanvasMiniPainter, TheWholeCanvasIsFittedAndCentredIntoItsBox) {
    CanvasNode node;
    node.id = QStringLiteral("a");
    node.width = 200;
    node.height = 100;
    const CanvasMiniPainter painter({node}, {}, std::nullopt, Qt::white, Qt::black, std::nullopt);
    const auto fit = painter.fit(QSizeF(300, 110));
    ASSERT_TRUE(fit.has_value());
    EXPECT_EQ(fit->grown, QRectF(-5, -5, 210, 110));
    EXPECT_DOUBLE_EQ(fit->scale, 1);
    EXPECT_DOUBLE_EQ(fit->offset.x(), 45);
    CanvasNode flat = node;
    flat.width = 0;
    EXPECT_FALSE(CanvasMiniPainter({flat}, {}, std::nullopt, Qt::white, Qt::black, std::nullopt).fit(QSizeF(300, 110)));
    EXPECT_FALSE(CanvasMiniPainter({}, {}, std::nullopt, Qt::white, Qt::black, std::nullopt).fit(QSizeF(300, 110)));
}

TEST(CanvasMiniPainter, LabelsColoursAndTheEdgeDrawnBetweenTwoNodes) {
    CanvasNode ref;
    ref.type = QStringLiteral("note_ref");
    ref.targetTitle = QStringLiteral(" Plan ");
    ref.emojiBadge = QStringLiteral("⭐");
    EXPECT_EQ(CanvasMiniPainter::nodeLabel(ref), QStringLiteral("⭐ Plan"));
    CanvasNode image;
    image.type = QStringLiteral("image");
    image.emojiBadge = QStringLiteral("📷");
    image.text = QStringLiteral("ignored");
    EXPECT_EQ(CanvasMiniPainter::nodeLabel(image), QStringLiteral("📷"));
    EXPECT_EQ(CanvasMiniPainter::readColor(QStringLiteral("#FF0000"), Qt::black).rgba(), 0xFFFF0000);
    EXPECT_EQ(CanvasMiniPainter::readColor(QStringLiteral("80FF0000"), Qt::black).rgba(), 0x80FF0000);
    EXPECT_EQ(CanvasMiniPainter::readColor(QStringLiteral("abc"), Qt::black).rgba(), 0x00000ABCu);
    EXPECT_EQ(CanvasMiniPainter::readColor(QStringLiteral("nope"), Qt::blue), QColor(Qt::blue));
    EXPECT_TRUE(CanvasMiniPainter::isLight(Qt::white));
    EXPECT_FALSE(CanvasMiniPainter::isLight(QColor(0x20, 0x20, 0x20)));

    // Two nodes side by side: a red edge from the left one's right side to
    // the right one's left side, through the gap between them.
    CanvasNode a, b;
    a.id = QStringLiteral("a");
    b.id = QStringLiteral("b");
    b.x = 400;
    a.width = b.width = 100;
    a.height = b.height = 100;
    CanvasEdge e;
    e.fromNode = QStringLiteral("a");
    e.toNode = QStringLiteral("b");
    e.color = QStringLiteral("#FF0000");
    e.style = QStringLiteral("straight");
    CanvasEdge dangling = e;
    dangling.toNode = QStringLiteral("gone");
    QImage canvas(500, 100, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        CanvasMiniPainter({a, b}, {dangling, e}, std::nullopt, Qt::white, Qt::black, std::nullopt)
            .paint(p, QSizeF(500, 100));
    }
    const auto fit = CanvasMiniPainter({a, b}, {}, std::nullopt, Qt::white, Qt::black, std::nullopt).fit(QSizeF(500, 100));
    ASSERT_TRUE(fit.has_value());
    const QPointF gap = fit->offset + (QPointF(250, 50) - fit->grown.topLeft()) * fit->scale;
    const QColor mid = canvas.pixelColor(gap.toPoint());
    EXPECT_GT(mid.red(), 200);
    EXPECT_LT(mid.green(), 80) << "the edge passes the gap in red";
}

}  // namespace tessik::detail_thumbnail_generator_test
