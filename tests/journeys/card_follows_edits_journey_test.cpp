// A new user writes a first note, turns the library to cards, then edits the
// note's title and body while the card is in view: the card takes the new
// title and the new line without being built again, and is left in its body
// form, not waiting on a preview.
#include "journeys/journey.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace journeys::card_follows_edits {

const QString kPassword = QStringLiteral("barley-field-8");

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

QString shownText(const ItemMap& m, const QString& name) {
    const std::optional<Item> i = m.shown(name);
    return i ? i->text : QString();
}

TEST(CardFollowsEditsJourney, TheShownCardTakesTheEditedTitleAndBody) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a first note with a line, shown as a card", [&] {
            createVault(*app, QStringLiteral("Field"), kPassword);
            app->click(QStringLiteral("emptyCreateFirstNote"));
            waitForTheCaretInANewNotesBody(*app);
            app->type(QStringLiteral("alpha beta gamma"));
            app->click(QStringLiteral("modeTab_cardGrid"));
            app->waitUntil([](const ItemMap& m) { return shownText(m, QStringLiteral("cardPreview")) == QLatin1String("alpha beta gamma"); },
                           QStringLiteral("the card's excerpt"));
            shot(j, QStringLiteral("01-card"));
        });
        j.step("the title and the body edited: the card follows both", [&] {
            app->click(QStringLiteral("titleField"));
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" delta"));
            app->key(QStringLiteral("Return"));
            app->click(QStringLiteral("editorBlock1"));
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" zeta eta"));
            app->waitUntil([](const ItemMap& m) {
                return shownText(m, QStringLiteral("cardTitle")).endsWith(QLatin1String(" delta")) &&
                       shownText(m, QStringLiteral("cardPreview")) == QLatin1String("alpha beta gamma zeta eta");
            }, QStringLiteral("the card's new title and excerpt"));
            shot(j, QStringLiteral("02-edited"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

}  // namespace journeys::card_follows_edits
