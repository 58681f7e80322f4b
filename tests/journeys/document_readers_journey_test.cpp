// A new user brings five outside documents into a note's library: a Word
// file made by python-docx, a deck made by pptxgenjs, the PDF LibreOffice
// makes of the Word file, a page written by hand and a LaTeX source, each
// chosen through a note's Import Documents... (Qt's chooser here takes one
// file at a time): each becomes a note of the library; a Word file cut short
// is skipped with its reason. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>

namespace journeys::document_readers {

const QString kPassword = QStringLiteral("ledger-fern-41");

struct Look {
    const char* locale;
    QString more;
    QString importDocuments;
    QString imported1;
    QString wordUnreadable;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"en", QStringLiteral("More..."), QStringLiteral("Import Documents..."), QStringLiteral("1 imported"),
         QStringLiteral("Word content is empty or could not be parsed")},
        {"zh", QStringLiteral("更多..."), QStringLiteral("导入文档..."), QStringLiteral("已导入 1 个"),
         QStringLiteral("Word 内容为空或无法解析")},
    };
    return all;
}

QString outside(const QString& name) { return testSourcePath(QStringLiteral("import/outside/") + name); }

// A maker run to its end; anything else ends the journey with what it said.
void make(const QString& program, const QStringList& args, const QString& out, const QMap<QString, QString>& env = {}) {
    QProcess p;
    if (!env.isEmpty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (auto it = env.cbegin(); it != env.cend(); ++it) e.insert(it.key(), it.value());
        p.setProcessEnvironment(e);
    }
    p.start(program, args);
    check(p.waitForFinished(280000), program + QStringLiteral(" did not finish"));
    check(p.exitCode() == 0 && QFile::exists(out), program + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError()));
}

// The five files, named so that the chooser lists them in this order.
void makeDocuments(const QString& inbox, const QString& scratch) {
    QDir().mkpath(inbox);
    QImage dot(8, 8, QImage::Format_RGB32);
    dot.fill(QColor(0xFF, 0x40, 0x40));
    const QString png = scratch + QStringLiteral("/dot.png");
    dot.save(png, "PNG");
    const QString docx = inbox + QStringLiteral("/a-report.docx");
    make(QStringLiteral("/usr/bin/python3"), {outside(QStringLiteral("make_docx.py")), docx, png}, docx);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    check(!node.isEmpty(), QStringLiteral("node is not installed (scripts/install-deps.sh installs it)"));
    make(node, {outside(QStringLiteral("make_pptx.js")), inbox + QStringLiteral("/b-plan.pptx"), png}, inbox + QStringLiteral("/b-plan.pptx"));
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    check(!soffice.isEmpty(), QStringLiteral("soffice is not installed (scripts/install-deps.sh installs libreoffice-writer-nogui)"));
    QFile::copy(docx, scratch + QStringLiteral("/c-printed.docx"));
    make(soffice,
         {QStringLiteral("-env:UserInstallation=file://") + scratch + QStringLiteral("/profile"), QStringLiteral("--headless"),
          QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), inbox,
          scratch + QStringLiteral("/c-printed.docx")},
         inbox + QStringLiteral("/c-printed.pdf"), {{QStringLiteral("HOME"), scratch}});
    check(QFile::copy(outside(QStringLiteral("page.html")), inbox + QStringLiteral("/d-field-notes.html")), QStringLiteral("the page"));
    check(QFile::copy(outside(QStringLiteral("notes.tex")), inbox + QStringLiteral("/e-seminar.tex")), QStringLiteral("the source"));
    QFile whole(docx);
    check(whole.open(QIODevice::ReadOnly), QStringLiteral("the Word file"));
    QFile cut(inbox + QStringLiteral("/f-cut.docx"));
    check(cut.open(QIODevice::WriteOnly) && cut.write(whole.read(whole.size() / 2)) > 0, QStringLiteral("the cut Word file"));
}

class DocumentReadersJourney : public ::testing::TestWithParam<Look> {};

TEST_P(DocumentReadersJourney, OutsideDocumentsImportedFromANotesMenu) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    const QString inbox = j.folders().home + QStringLiteral("/Inbox");
    QTemporaryDir scratch;
    makeDocuments(inbox, scratch.path());
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault and a first note", [&] {
            createVault(*app, QStringLiteral("Desk"), kPassword);
            newNoteWithBodyAndTitle(*app, QStringLiteral("Inbox"), QStringLiteral("Things to read"));
        });
        const QStringList files{QStringLiteral("a-report.docx"), QStringLiteral("b-plan.pptx"), QStringLiteral("c-printed.pdf"),
                                QStringLiteral("d-field-notes.html"), QStringLiteral("e-seminar.tex")};
        for (const QString& file : files) {
            j.step(QStringLiteral("the note's menu, Import Documents..., ") + file, [&] {
                app->rightClickAt(waitForTitleRow(*app, QStringLiteral("Inbox")), QPoint(40, 12));
                chooseMenuRow(*app, look.more);
                chooseMenuRow(*app, look.importDocuments);
                app->waitFor(QStringLiteral("fileDialogListView"));
                app->key(QStringLiteral("ctrl+l"));
                app->key(QStringLiteral("ctrl+a"));
                app->type(inbox + u'/' + file);
                if (file == files.first()) keepScreen(j, QStringLiteral("chooser_") + QLatin1String(look.locale));
                app->key(QStringLiteral("Return"));
                app->waitGone(QStringLiteral("fileDialogListView"));
                app->waitFor(QStringLiteral("importResultRow_0"), [&](const Item& i) { return i.text == look.imported1; }, 120000);
                check(app->map().all(QStringLiteral("importSkippedName_0")).isEmpty(), file + QStringLiteral(" was skipped"));
                if (file == files.first()) keepScreen(j, QStringLiteral("imported_") + QLatin1String(look.locale));
                app->click(app->waitFor(QStringLiteral("importDone")));
                app->waitGone(QStringLiteral("importProgressDialog"));
                waitForTitleRow(*app, QFileInfo(file).completeBaseName());
            });
        }
        j.step("an imported note opens with its text, and keeps it once left", [&] {
            const auto shows = [&](const QString& title, const QString& text) {
                app->click(waitForTitleRow(*app, title));
                app->waitUntil([&](const ItemMap& m) { return editorShows(m, text); }, title + QStringLiteral(": ") + text, 60000);
            };
            shows(QStringLiteral("d-field-notes"), QStringLiteral("A second line follows the break"));
            keepScreen(j, QStringLiteral("opened_") + QLatin1String(look.locale));
            shows(QStringLiteral("a-report"), QStringLiteral("Quarterly Report"));
            shows(QStringLiteral("d-field-notes"), QStringLiteral("A second line follows the break"));
        });
        j.step("a Word file cut short is skipped with its reason", [&] {
            app->rightClickAt(waitForTitleRow(*app, QStringLiteral("Inbox")), QPoint(40, 12));
            chooseMenuRow(*app, look.more);
            chooseMenuRow(*app, look.importDocuments);
            app->waitFor(QStringLiteral("fileDialogListView"));
            app->key(QStringLiteral("ctrl+l"));
            app->key(QStringLiteral("ctrl+a"));
            app->type(inbox + QStringLiteral("/f-cut.docx"));
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("fileDialogListView"));
            app->waitFor(QStringLiteral("importSkippedName_0"), [](const Item& i) { return i.text == QLatin1String("f-cut.docx"); }, 120000);
            app->waitFor(QStringLiteral("importSkippedReason_0"), [&](const Item& i) { return i.text == look.wordUnreadable; });
            keepScreen(j, QStringLiteral("skipped_") + QLatin1String(look.locale));
            app->click(app->waitFor(QStringLiteral("importDone")));
            app->waitGone(QStringLiteral("importProgressDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, DocumentReadersJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.locale); });

}  // namespace journeys::document_readers
