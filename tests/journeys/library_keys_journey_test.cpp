// The keys and the note menu as a new user meets them: Ctrl+F from the note's
// title goes to the library's search, where Ctrl+Shift+B folds the sidebar
// and brings it back; F2 renames the open note in the list; typing and
// Ctrl+S then a restart keep both the words and the title; a row's "Copy
// Internal Link" puts "[[Title]]" on the clipboard and "Set Created Time..."
// moves the note's day. Once in English on the light theme, once in Chinese
// on the dark one.
#include "journeys/journey.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QThread>

namespace journeys::library_keys {

const QString kPassword = QStringLiteral("harbour-fern-41");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString copyLink, more, setCreated, renamedSnack;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", "Copy Internal Link", "More...", "Set Created Time...", "Renamed to \"Harbour\""},
        {"chinese_dark", "zh", "dark", QStringLiteral("复制内部链接"), QStringLiteral("更多..."),
         QStringLiteral("修改创建时间..."), QStringLiteral("已重命名为\"Harbour\"")},
    };
    return all;
}

bool focusIs(const ItemMap& m, const QString& name) {
    const std::optional<Item> f = m.focused();
    return f && f->name == name;
}

void clickBody(AppRun& app) {
    for (const Item& b : app.map().shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == QLatin1String("paragraph")) {
            app.click(b);
            return;
        }
    }
    check(false, QStringLiteral("no paragraph of the body is shown"));
}

bool sidebarShown(const ItemMap& m) {
    const std::optional<Item> column = m.shown(QStringLiteral("explorerColumn"));
    return column && column->rect.width() > 100;
}

Json theNote(Journey& j) {
    const VaultDump dump = readVault(j.folders().vault(QStringLiteral("Keys")), kPassword);
    const QList<Json> notes = dump.notes();
    check(notes.size() == 1, QStringLiteral("the vault holds %1 notes").arg(notes.size()));
    return notes.first();
}

class LibraryKeysJourney : public ::testing::TestWithParam<Look> {};

TEST_P(LibraryKeysJourney, RenameSaveCopyLinkAndTheCreationDay) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme}, {"locale", look.locale}, {"clearClipboardAfterSeconds", 0}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and write a note", [&] {
            createVault(*app, QStringLiteral("Keys"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("First words"));
            app->click(app->waitFor(QStringLiteral("titleField")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("Draft"));
            clickBody(*app);
            waitForTitleRow(*app, QStringLiteral("Draft"));
        });
        j.step("Ctrl+F in the title field goes to the library's search", [&] {
            app->click(app->waitFor(QStringLiteral("titleField")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+f"));
            app->waitUntil([](const ItemMap& m) { return focusIs(m, QStringLiteral("explorerSearchField")); },
                           QStringLiteral("the keys in the search field"));
        });
        j.step("Ctrl+Shift+B in the search field folds the sidebar once", [&] {
            app->key(QStringLiteral("ctrl+shift+b"));
            app->waitUntil([](const ItemMap& m) { return !sidebarShown(m); }, QStringLiteral("the sidebar folded"));
            app->key(QStringLiteral("ctrl+shift+b"));
            app->waitUntil(sidebarShown, QStringLiteral("the sidebar back"));
        });
        j.step("F2 in the editor opens the note's title in the list", [&] {
            clickBody(*app);
            app->key(QStringLiteral("F2"));
            app->waitFor(QStringLiteral("inlineRenameInput"), [](const Item& i) { return i.visible && i.focus && i.text == QLatin1String("Draft"); });
        });
        j.step("typing replaces the whole title and Enter renames", [&] {
            app->type(QStringLiteral("Harbour"));
            const qint64 mark = app->passingMark();
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("inlineRenameInput"));
            waitForTitleRow(*app, QStringLiteral("Harbour"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Harbour"); });
            app->waitFor(QStringLiteral("tabTitle0"), [](const Item& i) { return i.text == QLatin1String("Harbour"); });
            // Shown for a moment: on a loaded machine it may be gone by the time the row stands still.
            waitForSnackSince(*app, look.renamedSnack, mark);
        });
        j.step("typing then Ctrl+S", [&] {
            clickBody(*app);
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" kept"));
            app->key(QStringLiteral("ctrl+s"));
            app->waitUntil([](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text == QLatin1String("First words kept")) return true;
                }
                return false;
            }, QStringLiteral("the typing in the note"));
        });
        j.step("Copy Internal Link puts the note's link on the clipboard", [&] {
            const Item row = waitForTitleRow(*app, QStringLiteral("Harbour"));
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            app->waitUntil([&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), look.copyLink).has_value(); },
                           QStringLiteral("the row's menu"));
            // The picture only: the menu fades in over 150 ms after it is mapped.
            QThread::msleep(400);
            j.desktop().screenshot(j.shotsFolder() + QStringLiteral("/note-menu-open.png"));
            chooseMenuRow(*app, look.copyLink);
            QString copied;
            app->waitUntil([&](const ItemMap&) {
                copied = QString::fromUtf8(j.desktop().run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                                                     QStringLiteral("clipboard")}).out);
                return copied == QLatin1String("[[Harbour]]");
            }, QStringLiteral("[[Harbour]] on the clipboard"));
        });
        qint64 createdBefore = 0;
        j.step("Set Created Time... moves the note to the 10th of the month before", [&] {
            createdBefore = theNote(j)["created"].get<qint64>();
            const Item row = waitForTitleRow(*app, QStringLiteral("Harbour"));
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            chooseMenuRow(*app, look.more);
            chooseMenuRow(*app, look.setCreated);
            app->waitFor(QStringLiteral("creationDateDialog"));
            app->click(app->waitFor(QStringLiteral("previousMonthButton")));
            app->click(app->waitFor(QStringLiteral("day_10")));
            j.desktop().screenshot(j.shotsFolder() + QStringLiteral("/creation-day-picked.png"));
            app->click(app->waitFor(QStringLiteral("okButton")));
            app->waitGone(QStringLiteral("creationDateDialog"));
            const QDate want = QDateTime::fromMSecsSinceEpoch(createdBefore).date().addMonths(-1);
            app->waitUntil([&](const ItemMap&) {
                const QDateTime now = QDateTime::fromMSecsSinceEpoch(theNote(j)["created"].get<qint64>());
                return now.date() == QDate(want.year(), want.month(), 10) &&
                       now.time().hour() == QDateTime::fromMSecsSinceEpoch(createdBefore).time().hour();
            }, QStringLiteral("the vault's creation day moved, its hour kept"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        app = &j.start();
        j.step("after a restart the title and the words are there", [&] {
            unlockAtLaunch(*app, kPassword);
            waitForTitleRow(*app, QStringLiteral("Harbour"));
            const Json note = theNote(j);
            check(json::str(note, "title") == QLatin1String("Harbour"), QStringLiteral("the vault's title"));
            const QStringList lines = VaultDump::blockLines(note);
            check(lines.join(u'\n').contains(QLatin1String("First words kept")),
                  QStringLiteral("the stored note holds ") + lines.join(QStringLiteral(" / ")));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, LibraryKeysJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::library_keys
