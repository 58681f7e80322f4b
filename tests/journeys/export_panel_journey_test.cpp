// A new user exports notes: a note's library menu, "Export...", Markdown as
// a ZIP saved through the save dialog, the progress dialog's result and
// Done; the open note again with Ctrl+Shift+E, as HTML, whose page holds
// the note's words; the panel from the editor's right-click menu and from
// the tab bar's menu; three notes selected with Ctrl, exported together
// into one folder, which "Open Folder" is asked to show. In English and in
// Chinese, with screenshots of the panel and the progress dialog.
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <gtest/gtest.h>

namespace journeys::export_panel {

const QString kPassword = QStringLiteral("fence-sunflower-29");

struct Look {
    const char* name;
    const char* locale;
    QString more, exportRow, exportMany, done, save, completed, threeSelected, openFolder;
    QStringList titles;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("More..."), QStringLiteral("Export..."), QStringLiteral("Export... (3)"), QStringLiteral("Done"),
         QStringLiteral("Save"), QStringLiteral("Export Completed"), QStringLiteral("3 notes selected"),
         QStringLiteral("Open Folder"), {QStringLiteral("Harvest Plan"), QStringLiteral("Seed List"), QStringLiteral("Tools")}},
        {"chinese", "zh", QStringLiteral("更多..."), QStringLiteral("导出..."), QStringLiteral("导出... (3)"), QStringLiteral("完成"), QStringLiteral("保存"),
         QStringLiteral("导出完成"), QStringLiteral("已选择 3 篇笔记"), QStringLiteral("打开文件夹"),
         {QStringLiteral("收获计划"), QStringLiteral("种子清单"), QStringLiteral("工具")}},
    };
    return all;
}

QString bodyOf(int i) { return QStringLiteral("Rows of beans number %1").arg(i + 7); }

void shot(Journey& j, const Look& look, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + u'-' + name + QStringLiteral(".png")));
}

QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    check(p.waitForFinished(30000) && p.exitCode() == 0, program + QStringLiteral(" failed on ") + args.join(u' '));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The panel is up with its format chips and the Export button.
void waitForPanel(AppRun& app) {
    app.waitFor(QStringLiteral("exportPanel"));
    app.waitFor(QStringLiteral("exportStart"), [](const Item& i) { return i.enabled; });
}

// Export, the save dialog proposing `name` in Documents, its Save button;
// waits for the completed progress dialog and gives the saved path.
QString exportThroughSaveDialog(Journey& j, AppRun& app, const Look& look, const QString& name, const QString& shotName) {
    const QString path = j.folders().home + QStringLiteral("/Documents/") + name;
    QFile::remove(path);
    exportAndSave(app, [&](const QString& text) { return text == name; }, look.save, look.completed);
    app.waitFor(QStringLiteral("exportDone"), [](const Item& i) { return i.visible && i.enabled; });
    shot(j, look, shotName);
    for (Deadline written(30000); !QFile::exists(path) && !written.passed();) QThread::msleep(100);
    check(QFile::exists(path), QStringLiteral("nothing saved at ") + path);
    return path;
}

void finishProgress(AppRun& app) {
    app.click(QStringLiteral("exportDone"));
    app.waitGone(QStringLiteral("exportProgressDialog"));
    app.waitGone(QStringLiteral("exportPanel"));
}

void closePanel(AppRun& app) {
    app.click(QStringLiteral("exportClose"));
    app.waitGone(QStringLiteral("exportPanel"));
}

class ExportPanelJourney : public ::testing::TestWithParam<Look> {};

TEST_P(ExportPanelJourney, FromTheLibraryTheEditorTheTabBarAndASelection) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and fold the day's welcome", [&] {
            createVault(*app, QStringLiteral("Garden"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
        });
        for (int i = 0; i < 3; ++i) {
            j.step("a note " + look.titles[i], [&] { newNoteWithBodyAndTitle(*app, look.titles[i], bodyOf(i)); });
        }
        j.step("the library's menu, Export...: the panel over the note", [&] {
            const Item row = waitForTitleRow(*app, look.titles[0]);
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            chooseMenuRow(*app, look.more);
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), look.exportRow).has_value(); },
                           QStringLiteral("the More submenu"));
            chooseMenuRow(*app, look.exportRow);
            waitForPanel(*app);
            app->waitFor(QStringLiteral("exportFormat_markdown"));
            shot(j, look, QStringLiteral("panel"));
        });
        j.step("Markdown as a ZIP: saved, holding the note's text", [&] {
            app->click(QStringLiteral("exportFormat_markdown"));
            app->waitFor(QStringLiteral("exportSwitch_includeFrontmatter"));
            app->click(QStringLiteral("exportSwitch_compressAsZip"));
            app->waitFor(QStringLiteral("exportSwitch_compressAsZip"), [](const Item& i) { return i.checked.value_or(false); });
            shot(j, look, QStringLiteral("panel-markdown"));
            const QString zip = exportThroughSaveDialog(j, *app, look, look.titles[0] + QStringLiteral(".zip"),
                                                        QStringLiteral("progress-markdown"));
            const QString listing = runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
            check(listing.trimmed() == look.titles[0] + QStringLiteral(".md"), QStringLiteral("the ZIP holds: ") + listing);
            const QString md = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zip});
            check(md.contains(bodyOf(0)), QStringLiteral("the Markdown lacks the body: ") + md);
            finishProgress(*app);
        });
        j.step("the open note, Ctrl+Shift+E, HTML: the page holds its words", [&] {
            app->click(waitForTitleRow(*app, look.titles[1]));
            app->waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.text == look.titles[1]; });
            app->click(QStringLiteral("titleField"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+shift+e"));
            waitForPanel(*app);
            app->click(QStringLiteral("exportFormat_html"));
            app->waitFor(QStringLiteral("exportHtml_folder"));
            const QString html = exportThroughSaveDialog(j, *app, look, look.titles[1] + QStringLiteral(".html"),
                                                         QStringLiteral("progress-html"));
            const QString page = QString::fromUtf8(readAll(html));
            check(page.contains(bodyOf(1)) && page.contains(look.titles[1]), QStringLiteral("the page lacks the note"));
            finishProgress(*app);
        });
        j.step("the editor's right-click menu and the tab bar's menu open the panel", [&] {
            std::optional<Item> line;
            app->waitUntil(
                [&](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                        if (b.text == bodyOf(1)) line = b;
                    return line.has_value();
                },
                QStringLiteral("the body line"));
            app->rightClickAt(*line, QPoint(30, line->rect.height() / 2));
            app->click(QStringLiteral("contextRow_export"));
            waitForPanel(*app);
            closePanel(*app);
            app->click(QStringLiteral("tabBarMore"));
            chooseMenuRow(*app, look.exportRow);
            waitForPanel(*app);
            closePanel(*app);
        });
        j.step("three notes taken with Ctrl, exported together into one folder", [&] {
            j.desktop().xdo({QStringLiteral("keydown"), QStringLiteral("ctrl")});
            for (int i = 0; i < 3; ++i) {
                app->click(waitForTitleRow(*app, look.titles[i]));
                if (i == 0) app->waitFor(QStringLiteral("multiSelectToolbar"));
            }
            j.desktop().xdo({QStringLiteral("keyup"), QStringLiteral("ctrl")});
            const Item row = waitForTitleRow(*app, look.titles[2]);
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            chooseMenuRow(*app, look.exportMany);
            waitForPanel(*app);
            app->waitFor(QStringLiteral("exportSummary"), [&](const Item& i) { return i.text == look.threeSelected; });
            app->click(QStringLiteral("exportFormat_html"));
            app->waitFor(QStringLiteral("exportHtml_folder"));
            shot(j, look, QStringLiteral("panel-three"));
            // The proposed name carries the time stamp: read it from the dialog.
            const QString proposed = exportAndSave(
                *app,
                [](const QString& text) { return text.startsWith(QLatin1String("Garden_3notes_")) && text.endsWith(QLatin1String(".html")); },
                look.save, look.completed);
            const QString folder = j.folders().home + QStringLiteral("/Documents/") + proposed;
            app->waitFor(QStringLiteral("exportOpenFolder"), [](const Item& i) { return i.visible && i.enabled; });
            shot(j, look, QStringLiteral("progress-three"));
            QStringList pages;
            for (Deadline written(30000); pages.size() < 3 && !written.passed();) {
                pages = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files);
                if (pages.size() < 3) QThread::msleep(100);
            }
            check(pages.size() == 3, QStringLiteral("the folder holds ") + pages.join(u','));
            for (int i = 0; i < 3; ++i) {
                check(QString::fromUtf8(readAll(QDir(folder).filePath(look.titles[i] + QStringLiteral(".html")))).contains(bodyOf(i)),
                      QStringLiteral("the page of ") + look.titles[i]);
            }
            app->click(QStringLiteral("exportOpenFolder"));
            finishProgress(*app);
            app->waitGone(QStringLiteral("multiSelectToolbar"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, ExportPanelJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::export_panel
