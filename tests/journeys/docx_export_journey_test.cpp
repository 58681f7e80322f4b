// A new user saves the export's fixture note as a Word file: the note's
// library menu, "Export...", Word, Export, the save dialog's Save, and the
// progress dialog's Done. The saved .docx is read by zipfile, unzip -t,
// xmllint and python-docx, and LibreOffice lays it out: its PDF holds the
// note's words in order over several pages, and its first page, kept as a
// picture, shows the magazine header over its cover, the sticker and a
// table. In English and in Chinese, with screenshots of the panel.
#include "journeys/journey.h"
#include "support/helpers.h"
#include "support/json_text.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

namespace journeys::docx_export {

const QString kPassword = QStringLiteral("ledger-marigold-41");

struct Look {
    const char* name;
    const char* locale;
    QString title, more, exportRow, save, completed;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("Every block"), QStringLiteral("More..."), QStringLiteral("Export..."), QStringLiteral("Save"),
         QStringLiteral("Export Completed")},
        {"chinese", "zh", QStringLiteral("每种块"), QStringLiteral("更多..."), QStringLiteral("导出..."), QStringLiteral("保存"),
         QStringLiteral("导出完成")},
    };
    return all;
}

// TESSIK_SAVE_GRABS keeps the pictures of a journey that passed.
void keep(const QString& file) {
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    const QString target = QDir(dir).filePath(QStringLiteral("docx_") + QFileInfo(file).fileName());
    QFile::remove(target);
    QFile::copy(file, target);
}

void shot(Journey& j, const Look& look, const QString& name) {
    const QString file = QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + u'-' + name + QStringLiteral(".png"));
    j.desktop().screenshot(file);
    if (!qEnvironmentVariableIsEmpty("TESSIK_SAVE_GRABS")) {
        j.desktop().writeHeldShots();
        keep(file);
    }
}

QString runTool(const QString& program, const QStringList& args, int timeoutMs = 60000,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, args);
    check(p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
          program + QStringLiteral(" failed on ") + args.join(u' ') + u'\n' + QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

void fillFixture(const QString& folder, const QString& title) {
    QProcess p;
    p.start(programPath(QStringLiteral("docx_vault_fixture_helper")), {folder, testSourcePath(QStringLiteral("export/fixtures")), title});
    check(p.waitForStarted(10000), QStringLiteral("the fixture helper did not start"));
    p.write((kPassword + u'\n').toUtf8());
    p.closeWriteChannel();
    check(p.waitForFinished(60000) && p.exitCode() == 0,
          QStringLiteral("the fixture helper failed: ") + QString::fromUtf8(p.readAllStandardError()));
}

// What the outside readers find in the saved file.
void checkWordFile(Journey& j, const Look& look, const QString& path) {
    const Json r = parseJson(runTool(QStringLiteral("/usr/bin/python3"),
                                     {testSourcePath(QStringLiteral("export/renderers/docx_check.py")), path})
                                 .toStdString())[path.toStdString()];
    check(r.is_object(), QStringLiteral("python-docx read nothing"));
    check(r["bad"].is_null() && r["unzip"][0] == 0, QStringLiteral("the ZIP is damaged: ") + QString::fromStdString(jsonText(r["unzip"])));
    const auto names = r["names"].get<std::vector<std::string>>();
    check(names.size() > 10 && names[0] == "[Content_Types].xml" && names[2] == "word/document.xml" && names[9] == "docProps/app.xml",
          QStringLiteral("the entries: ") + QString::fromStdString(jsonText(r["names"])));
    for (const auto& [name, ok] : r["lint"].items()) {
        check(!ok.is_boolean() || ok.get<bool>(), QStringLiteral("xmllint refused ") + QString::fromStdString(name));
    }
    check(r["title"] == look.title.toStdString(), QStringLiteral("the title: ") + QString::fromStdString(jsonText(r["title"])));
    const QString texts = QString::fromStdString(jsonText(r["fullTexts"]));
    for (const char* words : {"Plan: 计划", "a b c and Docs and Page", "int **p** = 0;", "one.one", "ship it", "hidden text",
                              "Embedded: Other note", "quoted", "Bell rings, 🎉 done", "The last line"}) {
        check(texts.contains(QString::fromUtf8(words)),
              QStringLiteral("python-docx does not find ") + QString::fromUtf8(words) + QStringLiteral(" in ") + texts);
    }
    check(r["tables"].size() == 2 && r["tables"][1]["rows"] == 121 && r["tables"][1]["header"] == true,
          QStringLiteral("the tables: ") + QString::fromStdString(jsonText(r["tables"])));
    check(jsonText(r["anchors"]) == R"(["Sticker: star"])", QStringLiteral("the floating pictures: ") + QString::fromStdString(jsonText(r["anchors"])));
    check(r["inlineShapes"].get<int>() >= 5, QStringLiteral("too few pictures"));

    // LibreOffice lays it out; its first page is kept to look at.
    QTemporaryDir work;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), work.path());
    runTool(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + work.path() + QStringLiteral("/profile"), QStringLiteral("--headless"),
             QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), work.path(), path},
            280000, environment);
    const QString pdf = QDir(work.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"));
    const QString flat = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).replace(u'\n', u' ');
    qsizetype at = 0;
    for (const QString& words : {look.title, QStringLiteral("Plan: 计划"), QStringLiteral("int **p** = 0;"), QStringLiteral("ship it"),
                                 QStringLiteral("Item"), QStringLiteral("hidden text"), QStringLiteral("row 1"), QStringLiteral("row 120"),
                                 QStringLiteral("The last line")}) {
        const qsizetype found = flat.indexOf(words, at);
        check(found >= 0, QStringLiteral("LibreOffice's PDF lacks ") + words + QStringLiteral(" after ") + QString::number(at));
        at = found + words.size();
    }
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    check(pages.hasMatch() && pages.captured(1).toInt() >= 4, QStringLiteral("LibreOffice made too few pages"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                                         QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-word-page"))});
    keep(QDir(j.shotsFolder()).filePath(QString::fromLatin1(look.name) + QStringLiteral("-word-page.png")));
}

class DocxExportJourney : public ::testing::TestWithParam<Look> {};

TEST_P(DocxExportJourney, TheFixtureNoteSavedAsWordReadsBack) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QString folder = j.folders().vault(QStringLiteral("Ledger"));
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault, then the fixture note written into it", [&] {
            createVault(*app, QStringLiteral("Ledger"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillFixture(folder, look.title);
        });
        app = &j.start();
        j.step("the vault opens at launch", [&] {
            unlockAtLaunch(*app, kPassword);
            waitForTitleRow(*app, look.title);
        });
        j.step("the library's menu, Export..., Word", [&] {
            const Item row = waitForTitleRow(*app, look.title);
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            chooseMenuRow(*app, look.more);
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), look.exportRow).has_value(); },
                           QStringLiteral("the More submenu"));
            chooseMenuRow(*app, look.exportRow);
            app->waitFor(QStringLiteral("exportPanel"));
            app->click(QStringLiteral("exportFormat_doc"));
            app->waitFor(QStringLiteral("exportSwitch_wordShowMetadata"));
            app->waitFor(QStringLiteral("exportStart"), [](const Item& i) { return i.enabled; });
            shot(j, look, QStringLiteral("panel-word"));
        });
        QString path;
        j.step("Export, Save: the progress dialog completes and the file is there", [&] {
            path = exportAndSaveToDocuments(j, *app, look.title + QStringLiteral(".docx"), look.save, look.completed,
                                            [&] { shot(j, look, QStringLiteral("progress-word")); });
            app->click(QStringLiteral("exportDone"));
            app->waitGone(QStringLiteral("exportProgressDialog"));
        });
        j.step("the saved file reads back and LibreOffice lays it out", [&] { checkWordFile(j, look, path); });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, DocxExportJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::docx_export
