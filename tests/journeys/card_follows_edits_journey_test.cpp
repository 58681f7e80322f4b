// A new user writes a first note, turns the library to cards, then edits the
// note's title and body while the card is in view: the card shows the note's
// thumbnail, and its picture takes the longer title and line without being
// built again, the old picture kept up until the new one is drawn.
#include "journeys/journey.h"
#include "utils/json.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

namespace journeys::card_follows_edits {

const QString kPassword = QStringLiteral("barley-field-8");

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

TEST(CardFollowsEditsJourney, TheShownCardTakesTheEditedTitleAndBody) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        int written = 0;
        QString id;
        j.step("a first note with a line, shown as a card", [&] {
            createVault(*app, QStringLiteral("Field"), kPassword);
            app->click(QStringLiteral("emptyCreateFirstNote"));
            waitForTheCaretInANewNotesBody(*app);
            app->type(QStringLiteral("alpha beta gamma"));
            // Saved first, so the first picture is of the whole line.
            const VaultDump saved = waitForVault(j.folders().vault(QStringLiteral("Field")), kPassword, [](const VaultDump& v) {
                return v.notes().size() == 1 && VaultDump::blockLines(v.notes()[0]).join(u'\n').contains(u"alpha beta gamma");
            }, QStringLiteral("the line saved"));
            id = json::toQ(saved.notes()[0].value("id", std::string()));
            app->click(QStringLiteral("modeTab_cardGrid"));
            written = waitForCardPictureInk(j, *app, id, [](int ink) { return ink > 150; },
                                            QStringLiteral("the card's thumbnail with the note's title and line"));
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
            // " delta" and " zeta eta" drawn: about half as much writing again.
            app->waitUntil([&](const ItemMap& m) {
                const std::optional<int> ink = cardPictureInk(j, m, id);
                check(ink.has_value(), QStringLiteral("the card's picture went away while it was redrawn"));
                return *ink > written * 5 / 4;
            }, QStringLiteral("the card's picture with the new title and line"));
            shot(j, QStringLiteral("02-edited"));
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

}  // namespace journeys::card_follows_edits
