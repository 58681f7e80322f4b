#include "export/renderers/package_renderer.h"

#include "core/backup/zip_archive.h"
#include "export/export_fixture.h"
#include "export/renderers/renderer_fixture.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/qt_printers.h"
#include "utils/clock.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace package_renderer_test {

using namespace export_fixture;
using namespace renderer_fixture;

struct Entries {
    QStringList names;
    QHash<QString, QByteArray> bytes;
};

Entries unzip(const QByteArray& zip) {
    Entries out;
    zip_archive::Reader reader(zip);
    for (const zip_archive::EntryInfo& e : reader.entries()) {
        out.names << e.name;
        out.bytes.insert(e.name, reader.readAll(e));
    }
    return out;
}

ExportDocument noteDoc(const QString& id, const QString& title) {
    ExportDocument d = document({para(QStringLiteral("body of ") + title)}, title);
    d.noteId = id;
    return d;
}

TEST(PackageRenderer, OneNoteWithItsJsonAndAttachments) {
    auto vault = std::make_shared<FakeVault>();
    vault->primary.insert(QStringLiteral("n1"), parseJson(R"({"note_id":"n1","doc":{"root":[]}})"));
    ExportContext ctx = contextFor(vault, {QStringLiteral("n1")}, ExportFormat::notesPackage);
    ExportDocument doc = noteDoc(QStringLiteral("n1"), QStringLiteral("Plan: A"));
    doc.metadata.aliases = QStringList{QStringLiteral("p"), QStringLiteral("q")};
    doc.metadata.tags = QStringList{QStringLiteral("t")};
    doc.metadata.pinned = true;
    doc.resources.insert(QStringLiteral("img1"), ResolvedResource(QStringLiteral("img1"), QByteArrayLiteral("PNG!"), QStringLiteral("image/png"), 1, 1));
    doc.resources.insert(QStringLiteral("__ink__/b7.png"),
                         ResolvedResource(QStringLiteral("__ink__/b7.png"), QByteArrayLiteral("INK"), QStringLiteral("image/png"), 1, 1,
                                          QStringLiteral("__ink__/b7.png")));
    PackageRenderer r;
    const ExportArtifact a = coro::waitFor(r.renderDocument(doc, ctx));
    EXPECT_EQ(a.fileName, QStringLiteral("Plan_ A.qvn"));
    EXPECT_EQ(a.title, QStringLiteral("Plan: A"));
    const Entries e = unzip(a.bytes.value_or(QByteArray()));
    EXPECT_EQ(e.names, (QStringList{QStringLiteral("index.partial.json"), QStringLiteral("notes/n1.json"),
                                    QStringLiteral("notes/attachments/n1/img1.png"), QStringLiteral("notes/attachments/n1/__ink__/b7.png")}));
    const QString created = QString::number(doc.metadata.created.toMSecsSinceEpoch());
    const QString updated = QString::number(doc.metadata.updated.toMSecsSinceEpoch());
    EXPECT_EQ(QString::fromUtf8(e.bytes.value(QStringLiteral("index.partial.json"))),
              QStringLiteral("{\"items\":[{\"id\":\"n1\",\"kind\":\"note\",\"title\":\"Plan: A\",\"aliases\":[\"p\",\"q\"],\"tags\":[\"t\"],"
                             "\"pinned\":true,\"hidden\":false,\"created\":") + created + QStringLiteral(",\"updated\":") + updated +
                  QStringLiteral("}],\"format_version\":2}"));
    EXPECT_EQ(e.bytes.value(QStringLiteral("notes/n1.json")), QByteArrayLiteral("{\"note_id\":\"n1\",\"doc\":{\"root\":[]}}"));
    EXPECT_EQ(e.bytes.value(QStringLiteral("notes/attachments/n1/img1.png")), QByteArrayLiteral("PNG!"));
}

TEST(PackageRenderer, ANoteWithoutJsonGoesAsMarkdownAndABatchIsOnePackage) {
    auto vault = std::make_shared<FakeVault>();
    ExportContext ctx = contextFor(vault, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, ExportFormat::notesPackage);
    ctx.vaultName = QStringLiteral("My:Vault");
    ctx.options.markdown.includeFrontmatter = false;
    PackageRenderer r;
    r.setClock(std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9)).toMSecsSinceEpoch()));
    QList<ExportDocument> docs{noteDoc(QStringLiteral("a"), QStringLiteral("A")), noteDoc(QStringLiteral("b"), QStringLiteral("B")),
                               noteDoc(QStringLiteral("c"), QStringLiteral("C"))};
    docs[1].metadata.kind = QStringLiteral("journal");
    const std::optional<ExportArtifact> a = coro::waitFor(r.renderBatch(docs, ctx));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title, QStringLiteral("3 Notes"));
    EXPECT_EQ(a->fileName, QStringLiteral("My_Vault_3_2025-03-01_14-05-09.qvn"));
    const Entries e = unzip(a->bytes.value_or(QByteArray()));
    EXPECT_EQ(e.names, (QStringList{QStringLiteral("index.partial.json"), QStringLiteral("notes/a.md"), QStringLiteral("notes/b.md"),
                                    QStringLiteral("notes/c.md")}));
    EXPECT_EQ(e.bytes.value(QStringLiteral("notes/b.md")), QByteArrayLiteral("body of B\n"));
    const Json index = parseJson(e.bytes.value(QStringLiteral("index.partial.json")).toStdString());
    EXPECT_EQ(index["items"][1]["kind"], "journal");
    EXPECT_FALSE(index["items"][0].contains("aliases"));
    EXPECT_EQ(vault->loadedDrafts, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // Cancelled before the second note: no package.
    vault->onDraftLoad = [&ctx](const QString& id) {
        if (id == u"a") ctx.cancelToken->cancel();
    };
    EXPECT_THROW(coro::waitFor(r.renderBatch(docs, ctx)), CancelledException);
}

// A note id or resource name from another vault that climbs out of the
// folder the package is unpacked into fails the package.
TEST(PackageRenderer, RefusesEntryNamesThatLeaveTheirFolder) {
    for (const char* bad : {"../x", "/abs", "a/../../b", "a\\..\\b", "a//b"}) EXPECT_FALSE(PackageRenderer::isSafeEntryName(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(PackageRenderer::isSafeEntryName(QStringLiteral("notes/attachments/n1/__ink__/b.png")));
    EXPECT_TRUE(PackageRenderer::isSafeEntryName(QStringLiteral("notes/a..b.md")));
    auto vault = std::make_shared<FakeVault>();
    ExportContext ctx = contextFor(vault, {QStringLiteral("../../evil")}, ExportFormat::notesPackage);
    PackageRenderer r;
    EXPECT_THROW(coro::waitFor(r.renderToBytes(noteDoc(QStringLiteral("../../evil"), QStringLiteral("E")), ctx)), AppError);
    ExportDocument doc = noteDoc(QStringLiteral("n1"), QStringLiteral("E"));
    doc.resources.insert(QStringLiteral("r"), ResolvedResource(QStringLiteral("r"), QByteArrayLiteral("x"), QStringLiteral("text/plain"),
                                                               std::nullopt, std::nullopt, QStringLiteral("../../.bashrc")));
    EXPECT_THROW(coro::waitFor(r.renderToBytes(doc, ctx)), AppError);
}

// The fixture note through the service, read back by Python's zipfile and
// json: the index, the stored JSON as loaded, every resource's bytes.
TEST(PackageRenderer, TheFixtureNoteReadsBackWithPython) {
    ExportService service;
    service.registerDocumentWriters();
    auto vault = everyBlockVault();
    vault->addRecord(QStringLiteral("n1"), QStringLiteral("Every block"));
    vault->primary.insert(QStringLiteral("n1"), fixtureJson(QStringLiteral("every_block.primary.json")));
    vault->addRecord(QStringLiteral("n2"), QStringLiteral("Second"));
    vault->markdown.insert(QStringLiteral("n2"), QStringLiteral("# Two\n\ntext"));
    const ExportContext ctx = contextFor(vault, {QStringLiteral("n1"), QStringLiteral("n2")}, ExportFormat::notesPackage);
    const QList<ExportProgress> events = runAll(service, ctx);
    const auto* done = std::get_if<ExportProgressCompleted>(&events.last());
    ASSERT_TRUE(done) << describeAll(events).join(u'\n').toStdString();
    ASSERT_EQ(done->result.artifacts.size(), 1);
    const ExportArtifact& a = done->result.artifacts.first();
    EXPECT_EQ(a.title, QStringLiteral("2 Notes"));
    QTemporaryDir dir;
    const QString path = dir.filePath(a.fileName);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(a.bytes.value_or(QByteArray()));
    f.close();
    const char* script = R"(
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
assert names[0] == "index.partial.json", names
assert z.testzip() is None
index = json.loads(z.read("index.partial.json").decode("utf-8"))
assert list(index.keys()) == ["items", "format_version"] and index["format_version"] == 2, index
note = json.loads(z.read("notes/n1.json").decode("utf-8"))
md = z.read("notes/n2.md").decode("utf-8")
att = sorted(n for n in names if n.startswith("notes/attachments/n1/"))
print(json.dumps({"ids": [i["id"] for i in index["items"]], "titles": [i["title"] for i in index["items"]],
                  "blocks": len(note["doc"]["blocks"]), "md": md, "attachments": att,
                  "photo": len(z.read("notes/attachments/n1/photo.png"))}))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    p.waitForFinished(60000);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const Json r = parseJson(p.readAllStandardOutput().toStdString());
    EXPECT_EQ(jsonText(r["ids"]), R"(["n1","n2"])");
    EXPECT_EQ(jsonText(r["titles"]), R"(["Every block","Second"])");
    EXPECT_EQ(r["blocks"], fixtureJson(QStringLiteral("every_block.primary.json"))["doc"]["blocks"].size());
    EXPECT_TRUE(QString::fromStdString(r["md"].get<std::string>()).contains(QStringLiteral("# Two\n\ntext"))) << jsonText(r);
    EXPECT_EQ(r["photo"], fixtureBytes(QStringLiteral("photo.png")).size());
    EXPECT_EQ(r["attachments"].size(), done->result.resources.find(QStringLiteral("n1"))->size()) << jsonText(r["attachments"]);
}

}  // namespace package_renderer_test
