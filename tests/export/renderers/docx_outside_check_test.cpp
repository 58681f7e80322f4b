#include "export/renderers/docx_renderer.h"

#include "export/export_fixture.h"
#include "export/renderers/docx_fixture.h"
#include "export/syntax/code_highlighter.h"
#include "models/ink/ink_entity_codec.h"
#include "models/ink/ink_stroke.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "support/program_output.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace docx_outside_check_test {

using namespace docx_fixture;
using namespace renderer_fixture;
using T = ExportSpanType;
using B = ExportBlockType;

const QStringList kPresets{"defaultStyle", "minimal", "classic", "magazine", "newspaper", "academic"};

// The export core's fixture note with what a Word file must also carry: a
// control character, decorations and page ink, a formula inline and a table
// of three pages.
ExportDocument fixtureNote(const QString& preset) {
    ExportDocument doc = export_fixture::everyBlockDocument(QStringLiteral("Every block ") + preset);
    doc.metadata.headerPresetId = preset;
    doc.metadata.subtitle = QStringLiteral("Subtitle 副标题");
    doc.metadata.authorLine = QStringLiteral("Ada Lovelace");
    doc.metadata.abstractText = QStringLiteral("What the note holds.");
    doc.resources.insert(QStringLiteral("cover.png"),
                         ResolvedResource(QStringLiteral("cover.png"), png(800, 400, QColor(0x30, 0x70, 0xC0)), QStringLiteral("image/png"), 800, 400));
    doc.blocks.append(para(QStringLiteral("Bell\u0007 rings, tab\there, 🎉 done"), {span(T::italic, 0, 3)}));
    doc.blocks.append(para(QStringLiteral("Area is A today"), {span(T::mathInline, 8, 8, Json{{"latex", "\\pi r^2"}})}));
    Json cells = Json::array();
    for (int row = 0; row <= 120; ++row) {
        Json line = Json::array();
        line.push_back(Json{{"text", row == 0 ? std::string("Row") : "row " + std::to_string(row)}});
        line.push_back(Json{{"text", row == 0 ? std::string("Name") : "名字 " + std::to_string(row)}});
        line.push_back(Json{{"text", row == 0 ? std::string("Value") : std::to_string(row * 7)}, {"align", "right"}});
        cells.push_back(line);
    }
    doc.blocks.append(block(B::table, {}, {}, Json{{"cells", cells}, {"cols", 3}}));
    doc.blocks.append(para(QStringLiteral("The last line")));
    doc.decorations = {
        Json{{"id", "sticker1"}, {"kind", "sticker"}, {"resource_id", "star"}, {"anchor", Json{{"rel", "free"}, {"dx", 420}, {"dy", 60}}},
             {"transform", Json{{"scale", 2}, {"rotation", 0.3}, {"z_index", 0}, {"opacity", 1}}}, {"locked", false}},
        Json{{"id", "note1"}, {"kind", "sticky_note"}, {"resource_id", ""}, {"anchor", Json{{"block_id", "p1"}, {"rel", "after"}, {"dx", 0}, {"dy", 0}}},
             {"transform", Json{{"scale", 1}, {"rotation", 0}, {"z_index", 0}, {"opacity", 0.8}}}, {"locked", false},
             {"extras", Json{{"text", "Remember & check <this>"}}}, {"_export_doc_pos", Json{{"x", 300}, {"y", 250}}}},
    };
    InkStroke stroke;
    stroke.width = 3;
    stroke.color = 0xFF2040C0;
    for (int i = 0; i <= 40; ++i) stroke.points.append(InkPoint(100 + i * 5, 500 + (i % 8) * 6));
    doc.pageInkBytes = encodeStrokeBlob({stroke});
    doc.editorMarginLeftPx = 72;
    doc.editorMarginTopPx = 96;
    return doc;
}

DocxRenderer fixtureRenderer(FakeMath& math) {
    DocxRenderer r;
    r.setMathRenderer(math.renderer());
    r.setDiagramRenderer(fakeDiagram(320, 120));
    r.setDecorationRasterizer(fakeRasterizer());
    r.setCodeHighlighter(&code_highlighter::highlight);
    return r;
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return path;
}

// The six presets written, read back by zipfile, xmllint and python-docx.
TEST(DocxOutsideCheck, EveryPresetReadsBackAsWritten) {
    QTemporaryDir dir;
    FakeMath math;
    DocxRenderer renderer = fixtureRenderer(math);
    QStringList paths;
    for (const QString& preset : kPresets) {
        const QByteArray bytes = coro::waitFor(renderer.renderToBytes(fixtureNote(preset), context(ExportFormat::doc)));
        paths.append(writeFile(dir.path(), preset + QStringLiteral(".docx"), bytes));
    }
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{testSourcePath(QStringLiteral("export/renderers/docx_check.py"))} + paths);
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString()
                               << "\n(scripts/install-deps.sh installs python3-docx and libxml2-utils)";
    const Json all = parseJson(p.readAllStandardOutput().toStdString());
    for (const QString& preset : kPresets) {
        SCOPED_TRACE(preset.toStdString());
        const Json& r = all[QDir(dir.path()).filePath(preset + QStringLiteral(".docx")).toStdString()];
        ASSERT_TRUE(r.is_object());
        EXPECT_TRUE(r["bad"].is_null()) << "a damaged entry: " << jsonText(r["bad"]);
        EXPECT_EQ(r["unzip"][0], 0) << jsonText(r["unzip"]);
        EXPECT_EQ(r["unzip"][1].get<std::string>().rfind("No errors detected", 0), 0u) << jsonText(r["unzip"]);
        std::vector<std::string> names = r["names"].get<std::vector<std::string>>();
        ASSERT_GE(names.size(), 10u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 10),
                  (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml", "word/numbering.xml",
                                            "word/settings.xml", "word/webSettings.xml", "word/_rels/document.xml.rels", "docProps/core.xml",
                                            "docProps/app.xml"}));
        EXPECT_EQ(names[10], "word/media/math_0.png");
        for (const auto& [name, ok] : r["lint"].items()) {
            if (ok.is_boolean()) {
                EXPECT_TRUE(ok.get<bool>()) << name << ": " << jsonText(r["lint"]);
            }
        }
        EXPECT_EQ(r["title"], ("Every block " + preset).toStdString());
        EXPECT_EQ(r["creator"], "Tessik Notes");
        const std::string paragraphs = jsonText(r["fullTexts"]);
        // The first character of the CJK line is under a formula, pictured.
        for (const char* words : {"Plan: 计划", "a b c and Docs and Page", "\"好😀世界 end\"", "int **p** = 0;", "one.one", "ship it",
                                  "📎 report.pdf (23 B)", "More", "hidden text", "📄 Embedded: Other note", "🔗 Other", "quoted",
                                  "<div>x</div>", "Figure 1", "Bell rings, tab\\there, 🎉 done", "The last line"}) {
            EXPECT_NE(paragraphs.find(words), std::string::npos) << words << "\n" << paragraphs;
        }
        const std::string styles = jsonText(r["styles"]);
        for (const char* style : {"\"Title\"", "\"Heading 6\"", "\"Code\"", "\"Quote\"", "\"List Paragraph\"", "\"Hyperlink\""}) {
            EXPECT_NE(styles.find(style), std::string::npos) << style << " " << styles;
        }
        const std::string used = jsonText(r["usedStyles"]);
        for (const char* style : {"\"Title\"", "\"Heading 6\"", "\"Code\"", "\"Quote\"", "\"List Paragraph\"", "\"Normal\""}) {
            EXPECT_NE(used.find(style), std::string::npos) << style << " " << used;
        }
        bool boldB = false;
        bool struck = false;
        for (const Json& run : r["runs"]) {
            boldB = boldB || (run["text"] == "b" && run["bold"] == true);
            struck = struck || (run["text"] == "ship it" && run["strike"] == true);
        }
        EXPECT_TRUE(boldB) << "the bold b of the first paragraph";
        std::string codeColours;
        for (const Json& run : r["runs"]) {
            if (run["text"] == "int" || run["text"] == "0") codeColours += run["text"].get<std::string>() + "=" + jsonText(run["color"]) + " ";
        }
        EXPECT_EQ(codeColours, "int=\"267F99\" 0=\"098658\" ") << "the C++ code is coloured by its tokens";
        EXPECT_TRUE(struck) << "the done task is struck";
        ASSERT_EQ(r["tables"].size(), 2u);
        EXPECT_EQ(jsonText(r["tables"][0]["first"]), R"(["Item","Cost"])");
        EXPECT_EQ(r["tables"][1]["rows"], 121);
        EXPECT_EQ(r["tables"][1]["cols"], 3);
        EXPECT_EQ(r["tables"][1]["header"], true);
        EXPECT_EQ(jsonText(r["links"]), R"(["x.md","https://example.org/中","x.md"])") << "one relationship per hyperlink";
        EXPECT_EQ(jsonText(r["linkTexts"]), R"(["Docs","end","Docs"])");
        EXPECT_NE(jsonText(r["paragraphs"]).find("Bell rings"), std::string::npos);
        // Pictures: the photos, the canvas ink, the diagram and the formulas;
        // floating ones: the two decorations and the ink.
        EXPECT_GE(r["inlineShapes"].get<int>(), 9);
        EXPECT_EQ(jsonText(r["anchors"]), R"(["Sticker: star","Sticky note: Remember & check <this>","Handwriting annotations"])");
        EXPECT_EQ(jsonText(r["section"]), "[7556500,10693400]");
    }
    ASSERT_EQ(math.calls->size(), 18);  // three formulas, once per note
}

// LibreOffice opens every preset and lays it out: its PDF holds the words
// in order and the long table runs over several pages.
TEST(DocxOutsideCheck, LibreOfficeLaysEveryPresetOut) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "scripts/install-deps.sh installs libreoffice-writer-nogui";
    QTemporaryDir dir;
    FakeMath math;
    DocxRenderer renderer = fixtureRenderer(math);
    QStringList paths;
    for (const QString& preset : kPresets) {
        paths.append(writeFile(dir.path(), preset + QStringLiteral(".docx"),
                               coro::waitFor(renderer.renderToBytes(fixtureNote(preset), context(ExportFormat::doc)))));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    for (const char* target : {"pdf", "txt:Text (encoded):UTF8"}) {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.setWorkingDirectory(dir.path());
        p.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                                     QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                     QString::fromUtf8(target), QStringLiteral("--outdir"), dir.path() + QStringLiteral("/out")} +
                                paths);
        ASSERT_TRUE(p.waitForFinished(280000)) << "LibreOffice did not finish";
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    for (const QString& preset : kPresets) {
        SCOPED_TRACE(preset.toStdString());
        const QString pdf = dir.path() + QStringLiteral("/out/") + preset + QStringLiteral(".pdf");
        const QString text = programOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_FALSE(text.isEmpty()) << "no PDF for " << preset.toStdString();
        const QString flat = QString(text).replace(u'\n', u' ');
        qsizetype at = 0;
        const bool upper = preset == QLatin1String("newspaper");
        for (const QString& words : QStringList{upper ? QStringLiteral("EVERY BLOCK NEWSPAPER") : QStringLiteral("Every block ") + preset,
                                                "Plan: 计划", "Docs", "int **p** = 0;", "one.one", "ship it", "Item", "Cost", "report.pdf",
                                                "hidden text", "Embedded: Other note", "quoted", "<div>x</div>", "Figure 1", "Bell rings",
                                                "row 1", "row 60", "row 120", "The last line"}) {
            const qsizetype found = flat.indexOf(words, at);
            EXPECT_GE(found, 0) << words.toStdString() << " after " << at;
            if (found >= 0) at = found + words.size();
        }
        const QString info = programOutput(QStringLiteral("pdfinfo"), {pdf});
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
        EXPECT_GE(pages.captured(1).toInt(), 4) << "the fixture and its long table take several pages";
        // TESSIK_SAVE_GRABS keeps the files and LibreOffice's PDFs to look at.
        if (const QString keep = qEnvironmentVariable("TESSIK_SAVE_GRABS"); !keep.isEmpty()) {
            QDir().mkpath(keep);
            QFile::copy(pdf, QDir(keep).filePath(preset + QStringLiteral(".pdf")));
            QFile::copy(dir.path() + u'/' + preset + QStringLiteral(".docx"), QDir(keep).filePath(preset + QStringLiteral(".docx")));
        }
        QFile txt(dir.path() + QStringLiteral("/out/") + preset + QStringLiteral(".txt"));
        ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
        const QString plain = QString::fromUtf8(txt.readAll());
        EXPECT_TRUE(plain.contains(QStringLiteral("好😀世界 end"))) << plain.left(800).toStdString();
        EXPECT_TRUE(plain.contains(QStringLiteral("🎉 done")));
    }
}

}  // namespace docx_outside_check_test
