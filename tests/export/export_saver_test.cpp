#include "export/export_saver.h"

#include "core/backup/zip_archive.h"
#include "export/export_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace export_saver_test {

using namespace export_fixture;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct SaverRig {
    std::shared_ptr<FakeVault> vault = std::make_shared<FakeVault>();
    ExportService service;
    QByteArray big = QByteArray(204'800, 'b').prepend(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24));
    QByteArray small = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24);

    SaverRig() {
        service.registerDocumentWriters();
        vault->addRecord(QStringLiteral("n1"), QStringLiteral("Pictures"));
        vault->primary.insert(QStringLiteral("n1"), parseJson(R"({"doc": {"root": ["a", "b"], "blocks": {
            "a": {"id": "a", "type": "image", "content": {"url": "att://big.png"}},
            "b": {"id": "b", "type": "image", "content": {"url": "att://small.png"}}}}})"));
        vault->attachments.insert(QStringLiteral("n1:big.png"), big);
        vault->attachments.insert(QStringLiteral("n1:small.png"), small);
    }
    std::pair<ExportResult, ExportContext> run(ExportFormat format, const std::function<void(ExportOptions&)>& set = {}) {
        ExportContext ctx = contextFor(vault, {QStringLiteral("n1")}, format);
        if (set) set(ctx.options);
        const QList<ExportProgress> events = runAll(service, ctx);
        const auto* done = std::get_if<ExportProgressCompleted>(&events.last());
        EXPECT_TRUE(done) << describeAll(events).join(u'\n').toStdString();
        return {done ? done->result : ExportResult(), ctx};
    }
};

// The page in folder mode refers to its large picture under "assets/": the
// saver writes it there, beside the page, and the page embeds the small one.
TEST(ExportSaver, AnHtmlFolderGetsThePicturesThePageRefersTo) {
    SaverRig r;
    const auto [result, ctx] = r.run(ExportFormat::html, [](ExportOptions& o) { o.html.mode = HtmlOutputMode::folder; });
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("Pictures.html"));
    const QStringList written = export_saver::save(result, ctx, page);
    EXPECT_EQ(written, (QStringList{page, dir.filePath(QStringLiteral("assets/big.png"))}));
    const QString html = QString::fromUtf8(readFile(page));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("src=\"(assets/[^\"]+)\"")).match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_EQ(readFile(dir.filePath(m.captured(1))), r.big) << "the file the page names holds the picture";
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"data:image/png;base64,")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("assets/small.png"))));

    const auto [single, singleCtx] = r.run(ExportFormat::html);
    QTemporaryDir dir2;
    EXPECT_EQ(export_saver::save(single, singleCtx, dir2.filePath(QStringLiteral("p.html"))).size(), 1) << "one file holds all";
}

TEST(ExportSaver, MarkdownAndLatexGetTheirAssetsAndAZipHoldsThem) {
    SaverRig r;
    const auto [copy, copyCtx] = r.run(ExportFormat::markdownFolder, [](ExportOptions& o) { o.markdown.imageStrategy = ImageStrategy::copy; });
    QTemporaryDir dir;
    export_saver::save(copy, copyCtx, dir.path());
    EXPECT_TRUE(QString::fromUtf8(readFile(dir.filePath(QStringLiteral("Pictures.md")))).contains(QStringLiteral("![](assets/small.png)")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("assets/small.png"))), r.small);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("assets/big.png"))), r.big);

    const auto [link, linkCtx] = r.run(ExportFormat::markdownFolder);
    QTemporaryDir dir2;
    EXPECT_EQ(export_saver::save(link, linkCtx, dir2.path()).size(), 1) << "links name the vault, nothing to copy";

    const auto [tex, texCtx] = r.run(ExportFormat::latex);
    QTemporaryDir dir3;
    export_saver::save(tex, texCtx, dir3.filePath(QStringLiteral("Pictures.tex")));
    EXPECT_TRUE(QFile::exists(dir3.filePath(QStringLiteral("Pictures.tex"))));
    EXPECT_EQ(readFile(dir3.filePath(QStringLiteral("assets/big.png"))), r.big);

    const auto [zip, zipCtx] = r.run(ExportFormat::markdownZip, [](ExportOptions& o) { o.markdown.imageStrategy = ImageStrategy::copy; });
    QTemporaryDir dir4;
    const QString path = dir4.filePath(QStringLiteral("out.zip"));
    export_saver::save(zip, zipCtx, path);
    zip_archive::Reader reader(path);
    QStringList names;
    for (const auto& e : reader.entries()) names << e.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Pictures.md"), QStringLiteral("assets/big.png"), QStringLiteral("assets/small.png")}));
}

// Resource and artifact names come from note data: whatever they hold,
// every file lands inside the chosen folder and no ZIP entry climbs out.
TEST(ExportSaver, HostileNamesStayInsideTheTarget) {
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    struct Case {
        QString name;
        QString expected;  // relative to the assets folder
    };
    const QList<Case> cases = {
        {QStringLiteral("../../escaped.png"), QStringLiteral("escaped.png")},
        {QStringLiteral("/etc/abs.png"), QStringLiteral("etc/abs.png")},
        {QStringLiteral("..\\..\\win.png"), QStringLiteral("win.png")},
        {QStringLiteral("sub/./ok.png"), QStringLiteral("sub/ok.png")},
        {QStringLiteral(".."), QStringLiteral("asset")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ExportResult result;
        result.artifacts << ExportArtifact{QStringLiteral("N"), std::nullopt, QStringLiteral("tex"), QStringLiteral("../note.tex")};
        result.artifacts << ExportArtifact{QStringLiteral("T"), std::nullopt, QStringLiteral("tex"), QStringLiteral("two.tex")};
        result.resources[QStringLiteral("n1")][QStringLiteral("r")] =
            ResolvedResource(QStringLiteral("r"), png, QStringLiteral("image/png"), std::nullopt, std::nullopt, c.name);
        ExportContext ctx;
        ctx.format = ExportFormat::latex;
        QTemporaryDir outer;
        const QString folder = outer.filePath(QStringLiteral("a/b/out"));
        const QStringList written = export_saver::save(result, ctx, folder);
        for (const QString& path : written) EXPECT_TRUE(path.startsWith(folder + u'/')) << path.toStdString();
        EXPECT_EQ(readFile(folder + QStringLiteral("/assets/") + c.expected), png);
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/note.tex")));
        EXPECT_FALSE(QFile::exists(outer.filePath(QStringLiteral("a/b/note.tex"))));
        EXPECT_FALSE(QFile::exists(outer.filePath(QStringLiteral("a/escaped.png"))));

        ctx.options.compressAsZip = true;
        const QString zip = outer.filePath(QStringLiteral("out.zip"));
        export_saver::save(result, ctx, zip);
        zip_archive::Reader reader(zip);
        QStringList names;
        for (const auto& e : reader.entries()) names << e.name;
        EXPECT_EQ(names, (QStringList{QStringLiteral("note.tex"), QStringLiteral("two.tex"),
                                      QStringLiteral("assets/") + c.expected}));
    }
}

}  // namespace export_saver_test
