// The word count under a note, as a user reads it while writing: the note's
// title and the words of its body, never the automatic title it was created
// with nor the empty line the caret waits on; in the language the window has
// just been switched to.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::word_count {

const QString kPassword = QStringLiteral("count-pass-8");

bool countReads(const Item& bar, int words) {
    return bar.text.startsWith(QString::number(words) + QStringLiteral(" "));
}

TEST(WordCountJourney, TheFooterCountsTheRenamedTitleAndTheTypedWords) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a new note under an automatic title", [&] {
            createVault(*app, QStringLiteral("Count"), kPassword);
            newNoteWithTheCaretInItsBody(*app);
            // The automatic title is a date of several words.
            const Item title = app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return !i.text.isEmpty(); });
            check(title.text.split(u' ', Qt::SkipEmptyParts).size() > 1, QStringLiteral("automatic title: ") + title.text);
        });
        j.step("titled Target, seven words typed on four lines", [&] {
            app->click(QStringLiteral("titleField"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Target"));
            app->key(QStringLiteral("Return"));
            waitForTheCaretInANewNotesBody(*app);
            for (const char* line : {"# Goals", "what we want", "## Steps", "first step"}) {
                app->type(QString::fromLatin1(line));
                app->key(QStringLiteral("Return"));
            }
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Target"); });
            app->waitFor(QStringLiteral("editorStatusBar"), [](const Item& i) { return countReads(i, 8); });
        });
        j.step("switched to Chinese with the note open, the count is in Chinese at once", [&] {
            app->click(QStringLiteral("activitySettings"));
            app->click(QStringLiteral("settingsNav_appearance"));
            app->click(QStringLiteral("settingsLanguageBox"));
            app->click(QStringLiteral("settingsLanguageBox_zh"));
            app->waitFor(QStringLiteral("settingsTitle"), [](const Item& i) { return i.text == QStringLiteral("设置中心"); });
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
            app->waitFor(QStringLiteral("editorStatusBar"),
                         [](const Item& i) { return i.text.startsWith(QStringLiteral("8 字")); });
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });

        app = &j.start();
        j.step("opened again at the next start, the count is the same", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Target"); });
            app->waitFor(QStringLiteral("editorStatusBar"), [](const Item& i) { return countReads(i, 8); });
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::word_count
