// A fast typist's rule: three dashes and the next words typed at once, faster
// than the window draws, end as a rule with the words on the line below it,
// as they do when typed slowly.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::typing_shortcuts {

const QString kVault = QStringLiteral("Quick Notes");
const QString kPassword = QStringLiteral("swift-keys-31");
// What a rule block shows.
const QString kRuleLine = QString(7, QChar(0x2015));

TEST(TypingShortcutsJourney, ARuleTypedFastTakesTheNextWordsBelowIt) {
    Journey j;
    j.run([&] {
        AppRun& app = j.start();
        j.step("a new note with the caret in its body", [&] {
            createVault(app, kVault, kPassword);
            newNoteWithTheCaretInItsBody(app);
        });
        j.step("dashes and words typed in one burst", [&] {
            app.type(QStringLiteral("---Below the line"), 1);
            app.waitUntil(
                [](const ItemMap& m) {
                    bool rule = false;
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.text == kRuleLine) rule = true;
                        if (rule && b.focus && b.text == QLatin1String("Below the line")) return true;
                    }
                    return false;
                },
                QStringLiteral("a rule and the words on the line below it"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(kVault), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        QStringList blocks = VaultDump::blockLines(vault.notes().front());
        blocks.removeAll(QStringLiteral("paragraph: "));
        EXPECT_EQ(blocks, (QStringList{QStringLiteral("hr: "), QStringLiteral("paragraph: Below the line")}));
    });
}

}  // namespace journeys::typing_shortcuts
