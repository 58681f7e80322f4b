// The tag center's Import opens the file chooser in the user's home, where a
// tag export lies beside a text file and a picture: the chooser lists the
// export and the folders, not the files the import cannot read.
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::import_chooser_kinds {

const QString kPassword = QStringLiteral("quince-jar-27");

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Qt's chooser names its rows but shows the file names in unnamed labels:
// the rows are counted instead.
int chooserRows(const ItemMap& m) {
    return int(m.shownWithPrefix(QStringLiteral("fileDialogDelegate")).size());
}

// What a chooser taking only JSON lists in the folder: its folders and
// .json files, hidden ones left out.
int jsonRowsIn(const QString& folder) {
    return int(QDir(folder).entryList(QDir::AllDirs | QDir::NoDotAndDotDot).size() +
               QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

TEST(ImportChooserKindsJourney, TheTagImportListsOnlyJsonFiles) {
    Journey j;
    const QString home = j.folders().home;
    writeFile(home + QStringLiteral("/pantry_tags.json"), R"({"tags":[]})");
    writeFile(home + QStringLiteral("/shopping.txt"), "rice\n");
    writeFile(home + QStringLiteral("/shelf.png"), "not really a picture");
    j.run([&] {
        AppRun* app = &j.start();
        j.step("the tag center's Import/Export, from the palette", [&] {
            createVault(*app, QStringLiteral("Jars"), kPassword);
            app->click(QStringLiteral("explorerSearchField"));
            app->waitFor(QStringLiteral("explorerSearchField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+shift+t"));
            app->waitFor(QStringLiteral("tagPaletteSearch"), [](const Item& i) { return i.focus; });
            app->waitFor(QStringLiteral("tagPaletteItem_action:open_center"));
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("tagPalette"));
            app->click(app->waitFor(QStringLiteral("tagCenterImportExport")));
            app->waitFor(QStringLiteral("tagImportExport"));
        });
        j.step("Import: the chooser lists the export and the folders only", [&] {
            app->click(QStringLiteral("tagImportButton"));
            const int expected = jsonRowsIn(home);
            check(expected >= 2, QStringLiteral("the home holds Documents and the export"));
            // The folder is read off the UI thread: once that many rows show,
            // a while more lets any further row in.
            app->waitUntil([&](const ItemMap& m) { return chooserRows(m) >= expected; },
                           QStringLiteral("the chooser's rows"));
            QThread::msleep(500);
            const int shown = chooserRows(app->map());
            check(shown == expected, QStringLiteral("the chooser lists %1 rows, not the folders and the export (%2)")
                                         .arg(shown).arg(expected));
            shot(j, QStringLiteral("01-json-only"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("fileDialogListView"));
            app->click(QStringLiteral("tagImportExportClose"));
            app->waitGone(QStringLiteral("tagImportExport"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("tagCenterFrame"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

}  // namespace journeys::import_chooser_kinds
