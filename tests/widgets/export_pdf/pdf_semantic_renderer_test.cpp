// The vector PDF writer's files read back with outside tools: poppler's
// pdfinfo, pdffonts, pdftotext and pdftoppm, and qpdf.
#include "export/renderers/pdf_semantic_renderer.h"
#include "models/ink/ink_entity_codec.h"

#include "../../export/renderers/renderer_fixture.h"
#include "support/missing_package.h"
#include "support/program_output.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace tessik::detail_pdf_semantic_renderer_test {

using renderer_fixture::block;
using renderer_fixture::span;

ExportDocument everyBlock(const QString& title, const QString& preset) {
    const QString cjk = QStringLiteral("中文排版需要处理标点符号，例如句号。逗号，以及（括号）和「引号」。") .repeated(4);
    QList<ExportBlock> blocks{
        block(ExportBlockType::heading, QStringLiteral("Overview 概览"), {}, Json{{"level", 1}}),
        renderer_fixture::para(QStringLiteral("Plain English text with bold and italic words, set in the body face.")),
        renderer_fixture::para(cjk),
        renderer_fixture::para(QStringLiteral("Mixed 混合 text with an emoji 😀 and a link to the site."),
                               {span(ExportSpanType::link, 42, 52, Json{{"url", "https://tessik.example/docs"}}),
                                span(ExportSpanType::bold, 0, 4), span(ExportSpanType::highlight, 6, 7)}),
        renderer_fixture::para(QStringLiteral("Euler: e and words after."),
                               {span(ExportSpanType::mathInline, 7, 7, Json{{"latex", "e^{i\\pi}+1=0"}})}),
        block(ExportBlockType::heading, QStringLiteral("Lists 列表"), {}, Json{{"level", 2}}),
        renderer_fixture::item(QStringLiteral("First bullet"), 0),
        renderer_fixture::item(QStringLiteral("Nested bullet 嵌套"), 1),
        renderer_fixture::item(QStringLiteral("Numbered one"), 0, 1),
        renderer_fixture::item(QStringLiteral("Numbered two"), 0, 2),
        block(ExportBlockType::todoItem, QStringLiteral("Done task"), {}, Json{{"checked", true}}),
        block(ExportBlockType::todoItem, QStringLiteral("Open task"), {}, Json{{"checked", false}}),
        block(ExportBlockType::blockquote, QStringLiteral("A quote with a highlight."), {span(ExportSpanType::highlight, 13, 21)}),
        block(ExportBlockType::hr),
        block(ExportBlockType::heading, QStringLiteral("Formulas"), {}, Json{{"level", 3}}),
        block(ExportBlockType::mathBlock, {}, {}, Json{{"latex", "\\text{中文} = \\sum_{k=1}^{n} k"}}),
        block(ExportBlockType::mathBlock, {}, {}, Json{{"latex", "\\begin{pmatrix} a \\\\ b \\\\ c \\\\ d \\end{pmatrix}"}}),
        renderer_fixture::para(QStringLiteral("Digits in words: abc123, version 2.5 of 2024.")),
        block(ExportBlockType::table, {}, {},
              Json{{"cells", Json::array({Json::array({Json{{"text", "Crop"}}, Json{{"text", "Yield 产量"}}}),
                                          Json::array({Json{{"text", "Beans"}}, Json{{"text", "12 kg"}}})})}}),
        renderer_fixture::para(QStringLiteral("Closing paragraph of ") + title + u'.'),
    };
    ExportDocument doc = renderer_fixture::document(blocks, title);
    doc.metadata.tags = {QStringLiteral("alpha"), QStringLiteral("标签")};
    doc.metadata.headerPresetId = preset;
    doc.metadata.subtitle = QStringLiteral("Subtitle of ") + preset;
    doc.metadata.authorLine = QStringLiteral("A. Author");
    doc.metadata.abstractText = QStringLiteral("The abstract of the note.");
    return doc;
}

struct Written {
    QString path;
    QByteArray bytes;
};

Written write(const QList<ExportDocument>& docs, const QString& name, ExportContext ctx = renderer_fixture::context(ExportFormat::pdf)) {
    static QTemporaryDir dir;
    PdfSemanticRenderer renderer;
    const QByteArray bytes = coro::waitFor(renderer.renderDocuments(docs, ctx));
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (!qEnvironmentVariableIsEmpty("TESSIK_SAVE_GRABS")) QFile::copy(path, QDir(qEnvironmentVariable("TESSIK_SAVE_GRABS")).filePath(name));
    return {path, bytes};
}

QString info(const QString& path, const QString& key) {
    for (const QString& line : programOutput(QStringLiteral("pdfinfo"), {path}).split(u'\n'))
        if (line.startsWith(key + u':')) return line.mid(key.size() + 1).trimmed();
    return {};
}

bool toolsPresent(QString* missing) {
    for (const auto& [tool, package] : {std::pair{"pdfinfo", "poppler-utils"}, std::pair{"qpdf", "qpdf"}})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            *missing = QString::fromLatin1(package);
            return false;
        }
    return true;
}

}  // namespace tessik::detail_pdf_semantic_renderer_test

TEST(PdfSemanticRendererTest, OneNoteReadsBackWithOutsideTools) {
    namespace d = tessik::detail_pdf_semantic_renderer_test;
    QString missing;
    if (!d::toolsPresent(&missing)) GTEST_SKIP() << missingPackage(missing.toLatin1().constData(), QStringLiteral("PDF checks"));
    ExportDocument doc = d::everyBlock(QStringLiteral("Fixture 笔记"), QStringLiteral("defaultStyle"));
    doc.blocks.append(renderer_fixture::block(ExportBlockType::mathBlock, {}, {}, Json{{"latex", "\\frac{a"}}));
    const d::Written w = d::write({doc}, QStringLiteral("one.pdf"));
    ASSERT_TRUE(w.bytes.startsWith("%PDF"));
    EXPECT_EQ(d::info(w.path, QStringLiteral("Title")), QStringLiteral("Fixture 笔记"));
    EXPECT_EQ(d::info(w.path, QStringLiteral("Author")), QStringLiteral("Tessik Notes"));
    EXPECT_EQ(d::info(w.path, QStringLiteral("Creator")), QStringLiteral("Tessik Notes Export"));
    EXPECT_TRUE(d::info(w.path, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842 pts"))) << d::info(w.path, "Page size").toStdString();

    // Every font embedded.
    const QStringList fonts = programOutput(QStringLiteral("pdffonts"), {w.path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    bool cjk = false;
    for (const QString& line : fonts) {
        const QStringList cols = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7) << line.toStdString();
        EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
        cjk = cjk || line.contains(QStringLiteral("CJK"));
    }
    EXPECT_TRUE(cjk) << "no CJK font among the fonts";

    // Text order, and no opening mark at a line end or closing mark at a line start.
    const QString text = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), w.path, QStringLiteral("-")});
    const QStringList order{QStringLiteral("Fixture"), QStringLiteral("Overview"), QStringLiteral("Plain English"), QStringLiteral("中文排版"),
                            QStringLiteral("Mixed"), QStringLiteral("Lists"), QStringLiteral("First bullet"), QStringLiteral("Nested bullet"),
                            QStringLiteral("1."), QStringLiteral("Numbered two"), QStringLiteral("Done task"), QStringLiteral("A quote"),
                            QStringLiteral("Formulas"), QStringLiteral("中文"), QStringLiteral("Crop"), QStringLiteral("Yield 产量"),
                            QStringLiteral("Beans"), QStringLiteral("12 kg"), QStringLiteral("Closing paragraph")};
    qsizetype at = 0;
    for (const QString& word : order) {
        const qsizetype found = text.indexOf(word, at);
        EXPECT_GE(found, 0) << word.toStdString() << " missing after position " << at;
        if (found >= 0) at = found;
    }
    int cjkLines = 0;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (line.contains(QStringLiteral("标点"))) ++cjkLines;
        EXPECT_FALSE(line.endsWith(QStringLiteral("（")) || line.endsWith(QStringLiteral("「"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("。")) || line.startsWith(QStringLiteral("，")) || line.startsWith(QStringLiteral("）")))
            << line.toStdString();
    }
    EXPECT_GE(cjkLines, 3);  // the long paragraph wraps
    EXPECT_TRUE(text.contains(QStringLiteral("LaTeX Error: "))) << "a formula that does not parse shows why";
    EXPECT_TRUE(text.contains(QStringLiteral("Digits in words: abc123, version 2.5 of 2024."))) << "digits in Latin text";
    // The tag chips side by side, the date at the end of their row.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("alpha +标签 +2024\\.03\\.07")).match(text).hasMatch()) << text.toStdString();

    const QString check = programOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), w.path});
    EXPECT_TRUE(check.contains(QStringLiteral("No syntax or stream encoding errors"))) << check.toStdString();

    // Outline: headings in order with their depth; the link annotation's URI.
    const Json json = *json::parse(programOutput(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"),
                                                                       QStringLiteral("--json-key=pages"), w.path})
                                      .toUtf8());
    const Json& outlines = json["outlines"];
    ASSERT_EQ(outlines.size(), 1u) << json::dumpString(outlines).toStdString();
    EXPECT_EQ(outlines[0]["title"], "Overview 概览");
    EXPECT_EQ(outlines[0]["destpageposfrom1"], 1);
    ASSERT_EQ(outlines[0]["kids"].size(), 1u);
    EXPECT_EQ(outlines[0]["kids"][0]["title"], "Lists 列表");
    EXPECT_EQ(outlines[0]["kids"][0]["kids"][0]["title"], "Formulas");
    // The heading's entry points at the height the heading landed.
    const QString boxes = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                                    QStringLiteral("-l"), QStringLiteral("1"), w.path, QStringLiteral("-")});
    const QRegularExpressionMatch overview =
        QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>Overview<")).match(boxes);
    ASSERT_TRUE(overview.hasMatch());
    const double headingTop = 842 - overview.captured(1).toDouble();
    const double destY = outlines[0]["dest"][3].get<double>();
    EXPECT_GE(destY, headingTop - 1);
    EXPECT_LE(destY, headingTop + 40);

    // The link: an annotation of the first page with the note's URI over the linked words.
    const Json objects = (*json::parse(programOutput(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), w.path})
                                           .toUtf8()))["qpdf"][1];
    QStringList uris;
    QString linkObject;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const Json& value = it.value().contains("value") ? it.value()["value"] : Json();
        if (!value.is_object() || value.value("/Subtype", "") != "/Link") continue;
        uris.append(QString::fromStdString(value["/A"]["/URI"].get<std::string>()));
        linkObject = QString::fromStdString(it.key()).mid(4);  // "obj:16 0 R"
        const double left = value["/Rect"][0].get<double>();
        const QRegularExpressionMatch site = QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\"[^>]*>to<")).match(boxes);
        ASSERT_TRUE(site.hasMatch());
        EXPECT_NEAR(left, site.captured(1).toDouble(), 2);
    }
    EXPECT_EQ(uris, QStringList{QStringLiteral("u:https://tessik.example/docs")});
    const Json pagesJson = *json::parse(programOutput(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"), w.path}).toUtf8());
    const std::string firstPageKey = "obj:" + pagesJson["pages"][0]["object"].get<std::string>();
    ASSERT_TRUE(objects.contains(firstPageKey));
    Json annots = objects[firstPageKey]["value"]["/Annots"];
    if (annots.is_string()) annots = objects["obj:" + annots.get<std::string>()]["value"];  // an indirect array
    EXPECT_TRUE(json::dumpString(annots).contains(linkObject)) << "the link is not on the first page: " << json::dumpString(annots).toStdString();
}

TEST(PdfSemanticRendererTest, PagesShowHeaderFooterCjkAndEmoji) {
    namespace d = tessik::detail_pdf_semantic_renderer_test;
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", "pdftoppm");
    ExportContext ctx = renderer_fixture::context(ExportFormat::pdf);
    ctx.options.pdf.showHeaderOnFirstPage = true;
    ExportDocument doc = d::everyBlock(QStringLiteral("Drawn 页面"), QStringLiteral("classic"));
    doc.blocks.prepend(renderer_fixture::para(QStringLiteral("Faces 😀😀😀😀😀😀😀😀 in a row")));
    const d::Written w = d::write({doc}, QStringLiteral("drawn.pdf"), ctx);
    QTemporaryDir out;
    programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), QStringLiteral("-f"),
                                               QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), w.path, out.filePath(QStringLiteral("p"))});
    QImage page(out.filePath(QStringLiteral("p-1.png")));
    if (page.isNull()) page = QImage(out.filePath(QStringLiteral("p-01.png")));
    ASSERT_FALSE(page.isNull());
    if (!qEnvironmentVariableIsEmpty("TESSIK_SAVE_GRABS")) page.save(QDir(qEnvironmentVariable("TESSIK_SAVE_GRABS")).filePath(QStringLiteral("drawn-1.png")));
    // The emoji are coloured pictures: the page holds saturated pixels
    // although every text of the fixture is black or grey.
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.hsvSaturationF() > 0.5 && c.valueF() > 0.5 && c.hueF() > 0.05 && c.hueF() < 0.2) ++coloured;
        }
    EXPECT_GT(coloured, 40) << "no emoji drawn";
    // Header text near the top, footer number near the bottom.
    const QString top = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                                  QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-H"), QStringLiteral("90"),
                                                                  QStringLiteral("-W"), QStringLiteral("600"), QStringLiteral("-x"), QStringLiteral("0"), w.path,
                                                                  QStringLiteral("-")});
    EXPECT_TRUE(top.contains(QStringLiteral("Drawn 页面"))) << top.toStdString();
    const QString bottom = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                                     QStringLiteral("-y"), QStringLiteral("760"), QStringLiteral("-H"), QStringLiteral("82"),
                                                                     QStringLiteral("-W"), QStringLiteral("600"), QStringLiteral("-x"), QStringLiteral("0"), w.path,
                                                                     QStringLiteral("-")});
    EXPECT_EQ(bottom.trimmed(), QStringLiteral("1"));
}

TEST(PdfSemanticRendererTest, ThreeNotesEachFromANewPageWithFooterNumbersRunningOn) {
    namespace d = tessik::detail_pdf_semantic_renderer_test;
    QString missing;
    if (!d::toolsPresent(&missing)) GTEST_SKIP() << missingPackage(missing.toLatin1().constData(), QStringLiteral("PDF checks"));
    const QStringList presets{QStringLiteral("minimal"), QStringLiteral("magazine"), QStringLiteral("newspaper"),
                              QStringLiteral("academic"), QStringLiteral("creative"), QStringLiteral("classic")};
    QList<ExportDocument> docs;
    for (int i = 0; i < 3; ++i) docs.append(d::everyBlock(QStringLiteral("Note %1").arg(i + 1), presets[i]));
    PdfSemanticRenderer renderer;
    const std::optional<ExportArtifact> artifact = coro::waitFor(renderer.renderBatch(docs, renderer_fixture::context(ExportFormat::pdf)));
    ASSERT_TRUE(artifact && artifact->bytes);
    EXPECT_EQ(artifact->title, QStringLiteral("3 Notes"));
    const d::Written w = d::write(docs, QStringLiteral("three.pdf"));
    EXPECT_EQ(d::info(w.path, QStringLiteral("Title")), QStringLiteral("Exported Notes"));
    const int pages = d::info(w.path, QStringLiteral("Pages")).toInt();
    ASSERT_GE(pages, 3);
    // Each note begins a page: under the running header (its title) comes
    // the note header (its title again); the file's first page has no
    // running header.
    QStringList starts;
    for (int p = 1; p <= pages; ++p) {
        const QString text = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                                                        QString::number(p), w.path, QStringLiteral("-")});
        QStringList lines;
        for (const QString& line : text.split(u'\n'))
            if (!line.trimmed().isEmpty()) lines.append(line.trimmed());
        ASSERT_GE(lines.size(), 2) << "page " << p;
        if (p == 1 || lines[0] == lines[1]) starts.append(QString::number(p) + u'=' + lines[0]);
        // The footer: the page's own number over the whole file.
        EXPECT_EQ(lines.last(), QString::number(p)) << "page " << p;
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Note "))) << lines[0].toStdString();
    }
    ASSERT_EQ(starts.size(), 3) << starts.join(u' ').toStdString();
    EXPECT_TRUE(starts[0] == QStringLiteral("1=Note 1") && starts[1].endsWith(QStringLiteral("=Note 2")) &&
                starts[2].endsWith(QStringLiteral("=Note 3")))
        << starts.join(u' ').toStdString();
    // Every preset draws (the other three here).
    QList<ExportDocument> rest;
    for (int i = 3; i < 6; ++i) rest.append(d::everyBlock(QStringLiteral("Preset %1").arg(presets[i]), presets[i]));
    const d::Written r = d::write(rest, QStringLiteral("presets.pdf"));
    const QString text = programOutput(QStringLiteral("pdftotext"), {r.path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Abstract"))) << "academic abstract";
    EXPECT_TRUE(text.contains(QStringLiteral("A. Author")));
    EXPECT_TRUE(text.contains(QStringLiteral("2024.03.07")));
    EXPECT_TRUE(text.contains(QStringLiteral("标签")));
    const QString check = programOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), r.path});
    EXPECT_TRUE(check.contains(QStringLiteral("No syntax or stream encoding errors"))) << check.toStdString();
}

TEST(PdfSemanticRendererTest, LinksThatWouldRunSomethingAreNotWritten) {
    namespace d = tessik::detail_pdf_semantic_renderer_test;
    QString missing;
    if (!d::toolsPresent(&missing)) GTEST_SKIP() << missingPackage(missing.toLatin1().constData(), QStringLiteral("PDF checks"));
    ExportDocument doc = renderer_fixture::document(
        {renderer_fixture::para(QStringLiteral("run this and open that"),
                                {renderer_fixture::span(ExportSpanType::link, 0, 7, Json{{"url", "javascript:alert(1)"}}),
                                 renderer_fixture::span(ExportSpanType::link, 13, 21, Json{{"url", "file:///etc/passwd"}})})});
    const d::Written w = d::write({doc}, QStringLiteral("unsafe.pdf"));
    const QString objects = programOutput(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), w.path, QStringLiteral("-")});
    EXPECT_FALSE(objects.contains(QStringLiteral("/URI"))) << "an unsafe link was written";
    EXPECT_TRUE(programOutput(QStringLiteral("pdftotext"), {w.path, QStringLiteral("-")}).contains(QStringLiteral("run this")));
}

TEST(PdfSemanticRendererTest, EmptyNotesCoversAndTheEditorsPaper) {
    namespace d = tessik::detail_pdf_semantic_renderer_test;
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", "pdfimages");
    // A note without blocks: its header alone, on one page.
    const d::Written empty = d::write({renderer_fixture::document({}, QStringLiteral("Empty 空"))}, QStringLiteral("empty.pdf"));
    EXPECT_EQ(d::info(empty.path, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(programOutput(QStringLiteral("pdftotext"), {empty.path, QStringLiteral("-")}).contains(QStringLiteral("Empty 空")));

    // A magazine cover: the picture of the resource, scaled to cover 150 points high.
    QImage cover(64, 32, QImage::Format_RGB32);
    cover.fill(QColor(0x20, 0x80, 0x40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "PNG");
    ExportDocument magazine = renderer_fixture::document({renderer_fixture::para(QStringLiteral("Under the cover."))}, QStringLiteral("Cover"));
    magazine.metadata.headerPresetId = QStringLiteral("magazine");
    magazine.metadata.coverImageId = QStringLiteral("cover.png");
    magazine.resources.insert(QStringLiteral("cover.png"), ResolvedResource(QStringLiteral("cover.png"), png, QStringLiteral("image/png"), 64, 32));
    const d::Written withCover = d::write({magazine}, QStringLiteral("cover.pdf"));
    const QStringList images = programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), withCover.path}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_EQ(images.size(), 1) << images.join(u'\n').toStdString();
    magazine.metadata.coverImageId = QStringLiteral("missing.png");
    const d::Written noCover = d::write({magazine}, QStringLiteral("nocover.pdf"));
    EXPECT_EQ(programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), noCover.path}).split(u'\n', Qt::SkipEmptyParts).size(), 2);

    // The editor's dark paper colours every page and gives light ink.
    ExportContext ctx = renderer_fixture::context(ExportFormat::pdf);
    ctx.options.colorMode = ExportColorMode::asEditor;
    ctx.options.paperColorHex = QStringLiteral("#202020");
    const d::Written dark = d::write({renderer_fixture::document({renderer_fixture::para(QStringLiteral("Light on dark."))}, QStringLiteral("Dark"))},
                                     QStringLiteral("dark.pdf"), ctx);
    QTemporaryDir out;
    programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), dark.path, out.filePath(QStringLiteral("d"))});
    QImage page(out.filePath(QStringLiteral("d-1.png")));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.pixelColor(2, 2), QColor(0x20, 0x20, 0x20));
}

TEST(PdfSemanticRendererTest, PageInkDrawsOverItsPagesAndAddsPlainPagesAsFarAsItGoes) {
    namespace d = tessik::detail_pdf_semantic_renderer_test;
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", "pdftoppm");
    auto stroke = [](qint64 id, double y) {
        InkStroke s;
        s.id = id;
        s.color = 0xFFE53935;
        s.width = 12;
        for (int i = 0; i < 20; ++i) s.points.append(InkPoint(100 + 20 * i, y + 5 * i));
        return s;
    };
    auto note = [&](double editorPage) {
        ExportDocument doc = renderer_fixture::document({renderer_fixture::para(QStringLiteral("One page of text."))}, QStringLiteral("Ink"));
        doc.editorPageWidthPx = 794;
        doc.editorPageHeightPx = 1123;
        doc.editorMarginLeftPx = 72;
        doc.editorMarginTopPx = 96;
        doc.pageInkBytes = encodeStrokeBlob({stroke(1, 300), stroke(2, editorPage * 1123 + 200)});
        return doc;
    };
    // Ink on the fifth editor page of a one-page note: four plain pages more.
    const d::Written fifth = d::write({note(4)}, QStringLiteral("ink.pdf"));
    ASSERT_EQ(d::info(fifth.path, QStringLiteral("Pages")), QStringLiteral("5"));
    QTemporaryDir out;
    programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), fifth.path, out.filePath(QStringLiteral("i"))});
    auto reddish = [&](int page) {
        QImage image(out.filePath(QStringLiteral("i-%1.png").arg(page)));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 120 && c.blue() < 120) ++n;
            }
        return n;
    };
    EXPECT_GT(reddish(1), 10);
    EXPECT_EQ(reddish(2), 0);
    EXPECT_GT(reddish(5), 10);
    // The plain pages carry no footer.
    const QString last = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("5"), QStringLiteral("-l"), QStringLiteral("5"),
                                                                   fifth.path, QStringLiteral("-")});
    EXPECT_TRUE(last.trimmed().isEmpty()) << last.toStdString();
    // Ink 300 pages on adds no more than 256 pages.
    const d::Written far = d::write({note(300)}, QStringLiteral("far.pdf"));
    EXPECT_EQ(d::info(far.path, QStringLiteral("Pages")), QStringLiteral("257"));
    // Ink that cannot be read leaves the note as it is.
    ExportDocument broken = note(4);
    broken.pageInkBytes = QByteArray("not ink");
    EXPECT_EQ(d::info(d::write({broken}, QStringLiteral("broken.pdf")).path, QStringLiteral("Pages")), QStringLiteral("1"));
}

// Handwriting lands on the page where the editor shows it whether the
// picture covers the editor's whole page or, without its width, only the
// content: the PDF's margins are taken off the strokes then.
TEST(PdfSemanticRendererTest, PageInkLandsAtItsEditorPlaceOverThePageOrTheContent) {
    namespace d = tessik::detail_pdf_semantic_renderer_test;
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", "pdftoppm");
    auto redBox = [](double editorPageWidth, const QString& name) {
        ExportDocument doc = renderer_fixture::document({renderer_fixture::para(QStringLiteral("One line."))}, QStringLiteral("Ink"));
        doc.editorPageWidthPx = editorPageWidth;
        doc.editorPageHeightPx = 1123;
        doc.editorMarginLeftPx = 72;
        doc.editorMarginTopPx = 96;
        InkStroke s;
        s.id = 1;
        s.color = 0xFFE53935;
        s.width = 6;
        for (int i = 0; i <= 10; ++i) s.points.append(InkPoint(100 + 20 * i, 300));
        doc.pageInkBytes = encodeStrokeBlob({s});
        const d::Written w = d::write({doc}, name);
        QTemporaryDir out;
        programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                   w.path, out.filePath(QStringLiteral("p"))});
        const QImage image(out.filePath(QStringLiteral("p.png")));
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 120 && c.blue() < 120) box = box.united(QRect(x, y, 1, 1));
            }
        return box;
    };
    const QRect whole = redBox(794, QStringLiteral("ink-page.pdf"));
    const QRect content = redBox(0, QStringLiteral("ink-content.pdf"));
    ASSERT_FALSE(whole.isEmpty());
    // The line from (100, 300) to (300, 300) of the text column, 0.75 of a point a pixel.
    EXPECT_NEAR(whole.center().x(), (200 + 72) * 0.75, 2);
    EXPECT_NEAR(whole.center().y(), (300 + 96) * 0.75, 2);
    ASSERT_FALSE(content.isEmpty());
    EXPECT_NEAR(content.center().x(), whole.center().x(), 1);
    EXPECT_NEAR(content.center().y(), whole.center().y(), 1);
}

// Code in five languages: set inside its frame, every line
// found again by pdftotext, strings red and keywords blue on the page.
TEST(PdfSemanticRendererTest, CodeBlocksInFiveLanguagesAreFramedAndColouredByToken) {
    namespace d = tessik::detail_pdf_semantic_renderer_test;
    QString missing;
    if (!d::toolsPresent(&missing)) GTEST_SKIP() << missingPackage(missing.toLatin1().constData(), QStringLiteral("PDF checks"));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) GTEST_SKIP() << missingPackage("poppler-utils", "pdftoppm");
    const std::pair<const char*, const char*> samples[] = {
        {"C++", "int main() {\n    return puts(\"cpp string\");\n}"},
        {"py", "def greet(name):\n\n    return \"python string\"  # said"},
        {"js", "const answer = \"javascript string\";"},
        {"Go", "func main() { fmt.Println(\"go string\") }"},
        {"sql", "SELECT title FROM notes WHERE kind = 'sql string';"},
    };
    QList<ExportBlock> blocks;
    for (const auto& [language, code] : samples)
        blocks << renderer_fixture::block(ExportBlockType::codeBlock, QString::fromUtf8(code), {}, Json{{"language", language}});
    blocks << renderer_fixture::block(ExportBlockType::codeBlock, QStringLiteral("plain \"no language\""));
    const d::Written w = d::write({renderer_fixture::document(blocks, QStringLiteral("Code"))}, QStringLiteral("code.pdf"));
    const QString text = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), w.path, QStringLiteral("-")});
    for (const char* line : {"int main() {", "return puts(\"cpp string\");", "def greet(name):", "# said", "const answer = \"javascript string\";",
                             "fmt.Println(\"go string\")", "WHERE kind = 'sql string';", "plain \"no language\""})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    const QString check = programOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), w.path});
    EXPECT_TRUE(check.contains(QStringLiteral("No syntax or stream encoding errors"))) << check.toStdString();

    QTemporaryDir out;
    programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), QStringLiteral("-f"),
                                               QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), w.path, out.filePath(QStringLiteral("c"))});
    const QImage page(out.filePath(QStringLiteral("c-1.png")));
    ASSERT_FALSE(page.isNull());
    int red = 0, blue = 0, frame = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 120 && c.green() < 80 && c.blue() < 80) ++red;      // #A31515
            if (c.blue() > 180 && c.red() < 80 && c.green() < 80) ++blue;     // #0000FF
            if (c.red() == 0xFA && c.green() == 0xFA && c.blue() == 0xFA) ++frame;
        }
    EXPECT_GT(red, 100) << "strings are coloured";
    EXPECT_GT(blue, 30) << "keywords are coloured";
    EXPECT_GT(frame, 5000) << "the frame's fill shows";
    if (!qEnvironmentVariableIsEmpty("TESSIK_SAVE_GRABS")) page.save(QDir(qEnvironmentVariable("TESSIK_SAVE_GRABS")).filePath(QStringLiteral("code-page.png")));
}
