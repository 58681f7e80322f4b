// A new user writes a note, then a second one, which the list, sorted by
// modified time, shows on top. Back in the first note's tab a word typed into
// its body brings its row back to the top, without the vault listed anew.
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

namespace journeys::list_follows_edit {

const QString kPassword = QStringLiteral("pepper-mill-41");

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

// The titles of the listed notes, top to bottom.
QStringList listedTitles(const ItemMap& m) {
    QList<Item> rows = m.all(QStringLiteral("tileTitle"));
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Item& i) { return !i.visible; }), rows.end());
    std::sort(rows.begin(), rows.end(), [](const Item& a, const Item& b) { return a.rect.top() < b.rect.top(); });
    QStringList titles;
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    for (const Item& i : rows) titles << QString(i.text).remove(markup);
    return titles;
}

void waitForOrder(AppRun& app, const QStringList& titles, const QString& what) {
    app.waitUntil([&](const ItemMap& m) { return listedTitles(m) == titles; }, what + QStringLiteral(": ") +
                                                                                  titles.join(QStringLiteral(", ")));
}

// A new note with a first line, then its title; the click back into the body
// has the title field let go of it.
void newTitledNote(AppRun& app, const QString& title) {
    newNoteWithTheCaretInItsBody(app);
    app.type(QStringLiteral("First words of ") + title);
    app.click(app.waitFor(QStringLiteral("titleField")));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    for (const Item& b : app.map().shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.startsWith(QLatin1String("First words"))) {
            app.click(b);
            break;
        }
    }
    waitForTitleRow(app, title);
}

TEST(ListFollowsEditJourney, AnEditedNoteRisesToTheTopOfTheListSortedByModifiedTime) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("two notes written one after the other: the later one is listed first", [&] {
            createVault(*app, QStringLiteral("Pantry"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newTitledNote(*app, QStringLiteral("Anise"));
            newTitledNote(*app, QStringLiteral("Basil"));
            waitForOrder(*app, {QStringLiteral("Basil"), QStringLiteral("Anise")}, QStringLiteral("the later note first"));
            shot(j, QStringLiteral("01-basil-on-top"));
        });
        j.step("a word typed into the first note's body: its row goes back on top", [&] {
            app->click(QStringLiteral("tab0"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Anise"); });
            std::optional<Item> body;
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text == QLatin1String("First words of Anise")) body = b;
                }
                return body.has_value();
            }, QStringLiteral("Anise's body"));
            app->click(*body);
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" and star"));
            waitForOrder(*app, {QStringLiteral("Anise"), QStringLiteral("Basil")}, QStringLiteral("the edited note first"));
            shot(j, QStringLiteral("02-anise-on-top"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

}  // namespace journeys::list_follows_edit
