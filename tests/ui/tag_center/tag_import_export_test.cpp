// Tag import and export: the file's keys, order and indent (read back with jq
// and Python's json), what an import adds, skips, drops and refuses, and the
// dialog's status texts; drawn offscreen in both languages.
#include "core/tags/memory_tag_files.h"
#include "core/tags/tag_export.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/dialogs/tag_import_export.h"
#include "utils/input_sanitizer.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tessik::detail_tag_import_export_test {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class TagImportExportTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        setInterfaceChinese(false);
        runSync(store.loadWithFiles(files.functions()));
        TagServiceV2::setInstance(&store);
    }
    void TearDown() override {
        TagServiceV2::setInstance(nullptr);
        DialogViewTest::TearDown();
    }
    QString write(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    std::unique_ptr<TagImportExportState> dialog(std::optional<QString> path) {
        auto d = std::make_unique<TagImportExportState>(&store);
        d->setPickers(
            [this, path](QString title, QString name) -> QCoro::Task<std::optional<QString>> {
                proposed << title + QStringLiteral(" | ") + name;
                co_return path;
            },
            [path]() -> QCoro::Task<std::optional<QString>> { co_return path; });
        d->setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 30, 0, 123)); });
        return d;
    }
    QStringList liveIds() const {
        QStringList out;
        for (const TagNodePtr& n : store.graph().nodes()) out << n->tagId;
        return out;
    }
    QTemporaryDir dir;
    MemoryTagFiles files;
    TagServiceV2 store;
    QStringList proposed;
};

}  // namespace tessik::detail_tag_import_export_test

using namespace tessik::detail_tag_import_export_test;

TEST_F(TagImportExportTest, TheExportFileHasItsKeysInOrderAndReadsBack) {
    const QString emptyPath = dir.filePath("empty.json");
    auto empty = dialog(emptyPath);
    runSync(empty->exportTags());
    EXPECT_EQ(proposed, QStringList{"Export Tags | tessik_tags_2026-03-05.json"}) << "the local date, no time";
    EXPECT_EQ(empty->statusMessage(), "Exported 0 tags to " + emptyPath);
    EXPECT_EQ(run("jq", {"-c", "[keys_unsorted, .tags, .styles, .version, .exported_at]", emptyPath}),
              R"([["version","exported_at","tags","styles"],[],{},1,"2026-03-05T14:30:00.123"])");

    runSync(store.createTag(QStringLiteral("work"), QStringLiteral("work")));
    runSync(store.createTag(QStringLiteral("2024"), QStringLiteral("2024"), {QStringLiteral("work")}));
    runSync(store.createTag(QStringLiteral("gone"), QStringLiteral("gone")));
    runSync(store.setStyle(QStringLiteral("gone"), TagStyle::fromJson(Json{{"color_hex", "#112233"}})));
    runSync(store.setStyle(QStringLiteral("nobody"), TagStyle::fromJson(Json{{"semantic", "danger"}})));
    ASSERT_TRUE(runSync(store.deleteTag(QStringLiteral("gone"))));
    const QString path = dir.filePath("tags.json");
    auto d = dialog(path);
    runSync(d->exportTags());
    EXPECT_EQ(d->statusMessage(), "Exported 2 tags to " + path);
    EXPECT_FALSE(d->statusIsError());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("{\n  \"version\": 1,\n  \"exported_at\"")) << "two spaces per level";
    EXPECT_EQ(run("jq", {"-c", "[.tags, (.styles|keys_unsorted)]", path}),
              R"([[{"tag_id":"work","name":"work"},{"tag_id":"2024","name":"2024","parents":["work"]}],["gone","nobody"]])")
        << "a binned tag's style is kept; a tag without parents has no key";
    EXPECT_EQ(run("python3", {"-c", "import json,sys; d=json.load(open(sys.argv[1])); print(len(d['tags']), d['styles']['gone']['color_hex'])", path}),
              "2 #112233");

    // Cancelled: nothing written, no status.
    auto cancelled = dialog(std::nullopt);
    runSync(cancelled->exportTags());
    EXPECT_FALSE(cancelled->hasStatus());
    EXPECT_FALSE(cancelled->exporting());
    // A folder in place of the file fails with its reason.
    auto failing = dialog(dir.path());
    runSync(failing->exportTags());
    EXPECT_TRUE(failing->statusMessage().startsWith("Export failed: "));
    EXPECT_TRUE(failing->statusIsError());

    // Into the same vault: every tag skipped, every style registered again.
    auto again = dialog(path);
    runSync(again->importTags());
    EXPECT_EQ(again->statusMessage(), "Imported 0 tags, 2 styles. 2 skipped.");
    EXPECT_FALSE(again->statusIsError());
}

TEST_F(TagImportExportTest, AnImportAddsNewTagsDropsCyclesAndRefusesBadFiles) {
    runSync(store.createTag(QStringLiteral("home"), QStringLiteral("home")));
    // "kid" lists "ma" as a parent before "ma" exists; "ma" under "kid" would close a cycle.
    runSync(store.createTag(QStringLiteral("kid"), QStringLiteral("kid"), {QStringLiteral("home")}));
    TagNode kid = *store.getTag(QStringLiteral("kid"));
    kid.parents << QStringLiteral("ma");
    store.graph().addTag(kid);
    const struct {
        const char* name;
        QByteArray text;
        QString status;
        bool error;
        QStringList idsAfter;
    } cases[] = {
        {"nothing in it", "{}", "Imported 0 tags, 0 styles. 0 skipped.", false, {"home", "kid"}},
        {"a two-tag cycle in one file, a duplicate id, an empty id, a same-named tag",
         R"({"tags":[{"tag_id":"a","name":"A","parents":["b","nowhere",7]},{"tag_id":"b","name":"B","parents":["a"]},
                    {"tag_id":"a","name":"again"},{"name":"no id"},{"tag_id":"home2","name":"home"}],
             "styles":{"a":{"semantic":"work"}}})",
         "Imported 3 tags, 1 styles. 1 skipped.\nErrors: Tag b: parent \"a\" would close a cycle, dropped, "
         "Tag (entry 4): \"tag_id\" is empty, skipped",
         true, {"home", "kid", "a", "b", "home2"}},
        {"a parent closing a cycle with the vault", R"({"tags":[{"tag_id":"ma","name":"ma","parents":["kid","home"]}]})",
         "Imported 1 tags, 0 styles. 0 skipped.\nErrors: Tag ma: parent \"kid\" would close a cycle, dropped", true,
         {"home", "kid", "a", "b", "home2", "ma"}},
        {"tags as an object", R"({"tags":{"a":1}})", "Import failed: \"tags\" must be an array", true, {}},
        {"version as a text", R"({"version":"1","tags":[{"tag_id":"z"}]})", "Import failed: \"version\" must be an integer", true, {}},
        {"not JSON", "{nope", "Import failed: The file is not JSON", true, {}},
        {"an array", "[1]", "Import failed: The file holds no JSON object", true, {}},
        {"a style that is no object", R"({"tags":[{"tag_id":"z"}],"styles":{"z":3}})", "Import failed: \"styles.z\" must be an object", true, {}},
        {"names with markup and past the length of a tag name",
         R"({"tags":[{"tag_id":"m","name":"<b>Bold</b> <img src=\"https://e.com/x.png\"> tag"},{"tag_id":"long","name":")" +
             QByteArray(150, 'n') + R"("}]})",
         "Imported 2 tags, 0 styles. 0 skipped.", false, {"home", "kid", "a", "b", "home2", "ma", "m", "long"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = liveIds();
        auto d = dialog(write(QStringLiteral("case%1.json").arg(++n), c.text));
        runSync(d->importTags());
        EXPECT_EQ(d->statusMessage(), c.status);
        EXPECT_EQ(d->statusIsError(), c.error);
        EXPECT_FALSE(d->importing());
        EXPECT_EQ(liveIds(), c.idsAfter.isEmpty() ? before : c.idsAfter) << "a refused file merges nothing";
    }
    EXPECT_EQ(store.getTag(QStringLiteral("a"))->parents, (QStringList{"b", "nowhere"})) << "dangling parents stay";
    EXPECT_EQ(store.getTag(QStringLiteral("a"))->name, "A");
    EXPECT_TRUE(store.getTag(QStringLiteral("b"))->parents.isEmpty());
    EXPECT_EQ(store.getTag(QStringLiteral("ma"))->parents, QStringList{"home"});
    EXPECT_TRUE(store.getTag(QStringLiteral("ma"))->createdAt);
    // Cleaned as a name from any other outside reader is.
    EXPECT_EQ(store.getTag(QStringLiteral("m"))->name, QStringLiteral("Bold  tag"));
    EXPECT_EQ(store.getTag(QStringLiteral("long"))->name, QString(InputSanitizer::kMaxTagName, u'n'));
    EXPECT_EQ(store.getStyle(QStringLiteral("a")).toJson().value("semantic", ""), "work");
    EXPECT_TRUE(files.state->files.value(QStringLiteral("tag_graph_v2")).contains("\"home2\"")) << "saved";

    // Too large: refused before it is read.
    QByteArray big = "{\"tags\":[],\"pad\":\"";
    big += QByteArray(tag_export::kMaxFileBytes, 'x');
    big += "\"}";
    auto d = dialog(write(QStringLiteral("big.json"), big));
    runSync(d->importTags());
    EXPECT_EQ(d->statusMessage(), "Import failed: The file is larger than 16 MiB");
}

TEST_F(TagImportExportTest, DrawnInBothLanguages) {
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        openWindow(800, 600, zh);
        auto showing = TagImportExportDialog::show(page());
        shown();
        QQuickItem* exportButton = find(QStringLiteral("tagExportButton"));
        ASSERT_TRUE(exportButton);
        EXPECT_EQ(exportButton->property("text").toString(), zh ? "导出" : "Export");
        EXPECT_FALSE(find(QStringLiteral("tagImportExportStatus"))->isVisible());
        click(find(QStringLiteral("tagImportExportClose")));
        runSync(std::move(showing));
        EXPECT_TRUE(goneSoon(QStringLiteral("tagImportExport")));
    }
}
