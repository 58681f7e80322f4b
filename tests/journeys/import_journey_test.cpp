// A new user bringing outside files in: the welcome screen's example
// library, opened and then found again; a note's menu imports a Markdown
// file; a CSV file, a text file and a legacy Word file dragged from another
// program's window over the page (the overlay; two imported, the legacy
// reason, the first opened after Done); three files dropped on the tag
// Reading (its notes, a web page read as Markdown); the vault center's notes package, and one past the
// entry cap refused with its reason. Once in English on the light theme,
// once in Chinese on the dark one.
#include "core/backup/zip_archive.h"
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>

namespace journeys::import_files {

const QString kPassword = QStringLiteral("reed-lamp-58");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString more, importDocuments, imported1, imported2, imported3, legacy, alreadyExists, openExisting, packageDone, tooMany, tag;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", "More...", "Import Documents...", "1 imported", "2 imported", "3 imported",
         "Legacy .doc/.ppt format is not supported. Please save as .docx/.pptx in Office and try again.",
         "Example Library Already Exists", "Open Existing", "Import complete: 1 notes",
         "The archive holds more than 100,000 entries and was not imported", "Imported"},
        {"chinese_dark", "zh", "dark", QStringLiteral("更多..."), QStringLiteral("导入文档..."), QStringLiteral("已导入 1 个"), QStringLiteral("已导入 2 个"), QStringLiteral("已导入 3 个"),
         QStringLiteral("不支持旧版 .doc/.ppt 格式，请先用 Office 另存为 .docx/.pptx 后重新导入"), QStringLiteral("示例库已存在"),
         QStringLiteral("打开现有"), QStringLiteral("导入完成：1 条"), QStringLiteral("压缩包超过 100,000 个条目，未导入"),
         QStringLiteral("导入")},
    };
    return all;
}

void writeSettings(const UserFolders& folders, const Look& look) {
    writeAppSettings(folders, Json{{"themeMode", look.theme}, {"locale", look.locale}});
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    check(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), QStringLiteral("could not write ") + path);
}

// For the look of the screenshot only: a dialog that just came finishes its
// fade first. Nothing waits on it.
void shot(Journey& j, const QString& name, int settleMs = 0) {
    if (settleMs > 0) QThread::msleep(settleMs);
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
    keepScreen(j, name);
}

// Qt's chooser: the folder typed into its path field, then the rows.
void openFolderInChooser(AppRun& app, const QString& folder) {
    app.waitFor(QStringLiteral("fileDialogListView"));
    app.key(QStringLiteral("ctrl+l"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(folder);
    app.key(QStringLiteral("Return"));
}

void chooseFile(AppRun& app, const QString& path) {
    openFolderInChooser(app, path);
    app.waitGone(QStringLiteral("fileDialogListView"));
}

// The other program's window, found by its title.
QString windowNamed(Journey& j, const QString& title) {
    const ToolResult r = j.desktop().xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), title});
    check(r.code == 0, QStringLiteral("no window titled ") + title);
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
}

void pointerAt(Journey& j, const QString& window, QPoint at) {
    const ToolResult r = j.desktop().xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                                          QString::number(at.y())});
    check(r.code == 0, QStringLiteral("xdotool could not move the pointer: ") + QString::fromUtf8(r.err));
}

// Another program's window that files are dragged from (drag_source_helper),
// the pointer held from its press to the release over the target.
class DragSource {
public:
    DragSource(Journey& j, const QString& title, const QStringList& files) : j_(j) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), j.desktop().display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process_.setProcessEnvironment(env);
        process_.start(programPath(QStringLiteral("drag_source_helper")), QStringList{title} + files);
        check(process_.waitForStarted(10000), QStringLiteral("the drag source did not start"));
        window_ = windowNamed(j, title);
        // Above the application's window, so that the press lands on it.
        j.desktop().xdo({QStringLiteral("windowraise"), window_});
    }
    ~DragSource() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Pressed on its window, the drag begun with a first move.
    void pressAndLeave() {
        pointerAt(j_, window_, QPoint(60, 60));
        j_.desktop().xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
        pointerAt(j_, window_, QPoint(70, 70));
    }
    // Over `to` in the item's window, arriving from a few pixels left.
    void moveTo(const Item& in, QPoint to) {
        const QString window = QString::number(in.window);
        pointerAt(j_, window, to - QPoint(10, 0));
        pointerAt(j_, window, to - QPoint(4, 0));
        pointerAt(j_, window, to);
    }
    void release() { j_.desktop().xdo({QStringLiteral("mouseup"), QStringLiteral("1")}); }

private:
    Journey& j_;
    QProcess process_;
    QString window_;
};

// While another program's window holds the drag the application's window
// is not the active one: the map is read without waiting for that.
Item waitShown(AppRun& app, const QString& name, const std::function<bool(const Item&)>& ready = {}) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = m.shown(name)) && (!ready || ready(*hit)); }, name, 60000);
    return *hit;
}

bool titleListed(const ItemMap& m, const QString& title) { return shownWithText(m, QStringLiteral("tileTitle"), title).has_value(); }

class ImportJourney : public ::testing::TestWithParam<Look> {};

TEST_P(ImportJourney, LibraryMenuDropAndPackages) {
    const Look& look = GetParam();
    Journey j;
    writeSettings(j.folders(), look);
    const QString home = j.folders().home;
    const QString inbox = home + QStringLiteral("/Inbox");
    writeFile(inbox + QStringLiteral("/a-plan.md"), "---\ntitle: own\n---\n\n# Plan\n\n| a | b |\n| - | - |\n| 1 | 2 |\n");
    const QString desk = home + QStringLiteral("/Desk");
    const QStringList firstDrop = {desk + QStringLiteral("/b-stock.csv"), desk + QStringLiteral("/c-old.doc"),
                                   desk + QStringLiteral("/e-memo.txt")};
    writeFile(firstDrop[0], "item,count\nrice,2\n");
    writeFile(firstDrop[1], "\xd0\xcf\x11\xe0 legacy");
    writeFile(firstDrop[2], "memo\n");
    const QStringList dragged = {desk + QStringLiteral("/d1-first.md"), desk + QStringLiteral("/d2-second.html"),
                                 desk + QStringLiteral("/d3-config.json")};
    writeFile(dragged[0], "first dragged\n");
    writeFile(dragged[1], "<html><body><h1>Second</h1><p>dragged <b>page</b></p></body></html>");
    writeFile(dragged[2], "{\"k\": [1, 2]}");
    const QString package = home + QStringLiteral("/Shelf.qvn");
    writeFile(package, zip_archive::writeToMemory(
                           {{QStringLiteral("index.partial.json"),
                             R"({"format_version": 2, "items": [{"id": "p1", "title": "From package", "created": 1700000000000,
                                 "updated": 1700000000000, "tags": ["Reading"]}]})"},
                            {QStringLiteral("notes/p1.md"), "Packed text"}}));
    // One entry past the cap: empty entries, stored.
    QList<zip_archive::MemoryEntry> many;
    many.reserve(100'001);
    for (int n = 0; n <= 100'000; ++n) many.append({QStringLiteral("notes/%1.md").arg(n), QByteArray()});
    writeFile(home + QStringLiteral("/Huge.qvn"), zip_archive::writeToMemory(many, 0));

    const QString folder = j.folders().vault(QStringLiteral("Reading Room"));
    j.run([&] {
        AppRun* app = &j.start();
        j.step("the welcome screen's Open Example Library opens the example library", [&] {
            app->waitFor(QStringLiteral("exampleButton"));
            shot(j, QStringLiteral("welcome_") + QLatin1String(look.name));
            app->click(QStringLiteral("exampleButton"));
            app->waitFor(QStringLiteral("explorerSearchField"), {}, 60000);
            app->waitUntil([](const ItemMap& m) { return !m.shownWithPrefix(QStringLiteral("tileTitle")).isEmpty(); },
                           QStringLiteral("the example library's notes"), 60000);
            EXPECT_EQ(quit(*app), 0);
        });
        writeSettings(j.folders(), look);
        app = &j.start();
        j.step("a second time it asks first; Open Existing opens it", [&] {
            app->click(app->waitFor(QStringLiteral("exampleButton")));
            app->waitFor(QStringLiteral("confirmDialog"));
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("dialogTitle"), look.alreadyExists).has_value(); },
                           QStringLiteral("the question ") + look.alreadyExists);
            shot(j, QStringLiteral("example_exists_") + QLatin1String(look.name));
            app->click(app->waitFor(QStringLiteral("choice_open")));
            app->waitGone(QStringLiteral("confirmDialog"));
            app->waitFor(QStringLiteral("explorerSearchField"), {}, 60000);
            EXPECT_EQ(quit(*app), 0);
        });
        writeSettings(j.folders(), look);
        app = &j.start();
        j.step("a vault of the user's with the tag Reading", [&] {
            createVault(*app, QStringLiteral("Reading Room"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("import_vault_fixture_helper"), folder, kPassword);
        });
        app = &j.start();
        j.step("a note's menu, More..., Import Documents..., a Markdown file", [&] {
            unlockAtLaunch(*app, kPassword);
            app->rightClickAt(waitForTitleRow(*app, QStringLiteral("Shelf")), QPoint(40, 12));
            chooseMenuRow(*app, look.more);
            chooseMenuRow(*app, look.importDocuments);
            chooseFile(*app, inbox + QStringLiteral("/a-plan.md"));
            app->waitFor(QStringLiteral("importResultRow_0"), [&](const Item& i) { return i.text == look.imported1; }, 60000);
            app->click(app->waitFor(QStringLiteral("importDone")));
            app->waitGone(QStringLiteral("importProgressDialog"));
            app->waitUntil([](const ItemMap& m) { return titleListed(m, QStringLiteral("a-plan")); }, QStringLiteral("a-plan listed"));
        });
        j.step("a CSV file, a text file and a legacy Word file dropped on the page: the overlay, two imported, the reason", [&] {
            const Item page = app->waitFor(QStringLiteral("homePage"));
            const QPoint middle(page.rect.center().x() + page.rect.width() / 5, page.rect.center().y());
            DragSource source(j, QStringLiteral("Import drag source one"), firstDrop);
            source.pressAndLeave();
            source.moveTo(page, middle);
            waitShown(*app, QStringLiteral("importDropOverlay"));
            waitShown(*app, QStringLiteral("importDropTitle"));
            shot(j, QStringLiteral("drop_overlay_") + QLatin1String(look.name));
            source.release();
            waitShown(*app, QStringLiteral("importResultRow_0"), [&](const Item& i) { return i.text == look.imported2; });
            waitShown(*app, QStringLiteral("importSkippedName_0"), [](const Item& i) { return i.text == QLatin1String("c-old.doc"); });
            waitShown(*app, QStringLiteral("importSkippedReason_0"), [&](const Item& i) { return i.text == look.legacy; });
            shot(j, QStringLiteral("import_result_") + QLatin1String(look.name), 400);
            app->click(waitShown(*app, QStringLiteral("importDone")));
            app->waitGone(QStringLiteral("importProgressDialog"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("b-stock"); }, 30000);
        });
        j.step("three files dropped on the tag Reading: the tag lights up, its notes, the first opened after Done", [&] {
            app->click(QStringLiteral("activity_tags"));
            app->waitFor(QStringLiteral("tagSubViewTab_hierarchy"));
            const Item reading = app->waitFor(QStringLiteral("tagNode_Reading"));
            DragSource source(j, QStringLiteral("Import drag source two"), dragged);
            source.pressAndLeave();
            source.moveTo(reading, reading.centre());
            waitShown(*app, QStringLiteral("importDropZone_Reading"));
            app->waitGone(QStringLiteral("importDropOverlay"));
            shot(j, QStringLiteral("drop_on_tag_") + QLatin1String(look.name));
            source.release();
            waitShown(*app, QStringLiteral("importResultRow_0"), [&](const Item& i) { return i.text == look.imported3; });
            check(!app->map().shown(QStringLiteral("importSkippedBox")), QStringLiteral("nothing skipped"));
            app->click(waitShown(*app, QStringLiteral("importDone")));
            app->waitGone(QStringLiteral("importProgressDialog"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("d1-first"); }, 30000);
        });
        j.step("the vault center's notes package, then one past the entry cap", [&] {
            openVaultCenterAt(*app, QStringLiteral("data"));
            app->click(scrollVaultCenterTo(*app, j.desktop(), QStringLiteral("maintenanceImportNotesPackage")));
            const qint64 mark = app->passingMark();
            chooseFile(*app, package);
            waitForSnackSince(*app, look.packageDone, mark);
            app->click(scrollVaultCenterTo(*app, j.desktop(), QStringLiteral("maintenanceImportNotesPackage")));
            const qint64 mark2 = app->passingMark();
            chooseFile(*app, home + QStringLiteral("/Huge.qvn"));
            waitForSnackSince(*app, look.tooMany, mark2);
            shot(j, QStringLiteral("package_cap_") + QLatin1String(look.name));
            closeVaultCenter(*app);
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the vault holds the notes with their tags", [&] {
            const VaultDump dump = readVault(folder, kPassword);
            QMap<QString, QStringList> tagsOf;
            for (const Json& n : dump.notes()) tagsOf.insert(json::str(n, "title"), jsonTexts(n.value("tags", Json::array())));
            for (const char* t : {"a-plan", "b-stock", "e-memo"}) check(tagsOf.value(QLatin1String(t)) == QStringList{look.tag}, QStringLiteral("%1 tagged %2").arg(QLatin1String(t), look.tag));
            for (const char* t : {"d1-first", "d2-second", "d3-config", "From package"})
                check(tagsOf.value(QLatin1String(t)) == QStringList{QStringLiteral("Reading")}, QStringLiteral("%1 tagged Reading").arg(QLatin1String(t)));
            check(!tagsOf.contains(QStringLiteral("c-old")), QStringLiteral("the legacy file made no note"));
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, ImportJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::import_files
