// A user writing in a note turns page handwriting and the footer status bar
// off in Settings → Editor while the note stays in front, with the pen on:
// the note drops the pen, its Handwrite button and its status bar at once;
// turned on again, both come back, still without reopening the note.
#include "journeys/journey.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace journeys::editor_settings_follow {

const QString kPassword = QStringLiteral("pen-and-footer-4");

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

bool shown(const ItemMap& m, const char* name) { return m.shown(QString::fromLatin1(name)).has_value(); }

// Settings → Editor, both switches flipped to `on`, then closed.
void switchBoth(AppRun& app, bool on) {
    app.click(QStringLiteral("activitySettings"));
    app.click(QStringLiteral("settingsNav_editor"));
    for (const char* name : {"settingsPageInk", "settingsFooterStats"}) {
        const QString row = QString::fromLatin1(name);
        app.waitFor(row, [on](const Item& i) { return i.checked == !on; });
        app.click(row);
        app.waitFor(row, [on](const Item& i) { return i.checked == on; });
    }
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
}

TEST(EditorSettingsFollowJourney, PageInkAndTheFooterReachTheOpenNoteBothWays) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        const QString words = QStringLiteral("notes from the market");
        j.step("a note with a line, the pen taken up", [&] {
            createVault(*app, QStringLiteral("Desk"), kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(words);
            app->waitFor(QStringLiteral("editorStatusBar"));
            app->click(QStringLiteral("toolbarHit_handwrite"));
            app->waitFor(QStringLiteral("penGate"));
            shot(j, QStringLiteral("01-pen-on"));
        });
        j.step("both off: the pen, its button and the status bar go from the open note", [&] {
            switchBoth(*app, false);
            app->waitUntil(
                [](const ItemMap& m) {
                    return shown(m, "paneEditor") && !shown(m, "penGate") && !shown(m, "toolbar_handwrite") &&
                           !shown(m, "editorStatusBar");
                },
                QStringLiteral("the open note without the pen, Handwrite or the status bar"));
            shot(j, QStringLiteral("02-both-off"));
        });
        j.step("both on: the button and the status bar come back", [&] {
            switchBoth(*app, true);
            app->waitUntil(
                [](const ItemMap& m) {
                    return shown(m, "toolbar_handwrite") && shown(m, "editorStatusBar") && !shown(m, "penGate");
                },
                QStringLiteral("Handwrite and the status bar on the open note again"));
            const ItemMap m = app->map();
            bool kept = false;
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) kept = kept || b.text.contains(words);
            check(kept, QStringLiteral("the note's line is no longer shown"));
            shot(j, QStringLiteral("03-both-on"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::editor_settings_follow
