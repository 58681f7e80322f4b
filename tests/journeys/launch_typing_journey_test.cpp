// Keys typed the moment the password is sent, before the note kept open from
// last time has the keyboard: while the unlock checks the password and the
// note loads, nothing takes them, and the note's editor took only those that
// came after it had the keyboard ("ad of the note" of "typed ahead of the
// note"). They all reach the note, in order, typed fast or slowly.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::launch_typing {

const QString kPassword = QStringLiteral("lantern-moss-52");
const QString kKeptParagraph = QStringLiteral("Paragraph 0 of the note that stays open while the app sits idle.");

std::optional<Item> focusedBlock(const ItemMap& m) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.focus) return b;
    }
    return std::nullopt;
}

TEST(LaunchTypingJourney, KeysTypedRightAfterTheUnlockReachTheKeptNoteWhole) {
    Journey j;
    const QString folder = j.folders().vault(QStringLiteral("Kept"));
    fillVaultWith(QStringLiteral("sample_vault_helper"), j.folders().support, kPassword, {folder, QStringLiteral("20")});
    j.run([&] {
        // Fast, all of it before the note is in; slowly, the note comes halfway.
        struct Typing {
            int delayMs;
            QString words;
            QString last;
        };
        const Typing typings[] = {{15, QStringLiteral("amber lanterns glow softly "), QStringLiteral("softly")},
                                  {150, QStringLiteral("quiet rivers bend north "), QStringLiteral("north")}};
        for (const Typing& t : typings) {
            AppRun* app = &j.start();
            const int delayMs = t.delayMs;
            const QString& typed = t.words;
            j.step(QStringLiteral("typed at once after the password, %1 ms a key").arg(delayMs), [&] {
                app->waitFor(QStringLiteral("passwordField"), [](const Item& i) { return i.focus; });
                app->type(kPassword);
                app->key(QStringLiteral("Return"));
                app->type(typed, delayMs);
                const ItemMap m = app->waitUntil(
                    [&](const ItemMap& map) {
                        const std::optional<Item> b = focusedBlock(map);
                        return b && b->text.contains(t.last);
                    },
                    QStringLiteral("the last keys in the kept note"), 60000);
                const QString text = focusedBlock(m)->text;
                check(text.startsWith(typed), QStringLiteral("the kept note's first line reads: ") + text);
                bool kept = false;
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) kept = kept || b.text == kKeptParagraph;
                check(kept, QStringLiteral("the kept note is the one shown"));
                const std::optional<Item> search = m.shown(QStringLiteral("explorerSearchField"));
                check(search && search->text.isEmpty(), QStringLiteral("the search took keys: ") + (search ? search->text : QString()));
                j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QStringLiteral("typed-ahead-%1ms.png").arg(delayMs)));
                EXPECT_EQ(quit(*app), 0);
            });
            j.step(QStringLiteral("the kept note is saved with the words whole, %1 ms a key").arg(delayMs), [&] {
                const VaultDump d = waitForVault(folder, kPassword, [&](const VaultDump& v) {
                    for (const Json& n : v.notes()) {
                        if (VaultDump::blockLines(n).join(QLatin1Char('\n')).contains(typed)) return true;
                    }
                    return false;
                }, QStringLiteral("the words saved"));
                int holding = 0;
                for (const Json& n : d.notes()) {
                    const QString lines = VaultDump::blockLines(n).join(QLatin1Char('\n'));
                    if (lines.contains(t.last)) {
                        ++holding;
                        check(lines.contains(kKeptParagraph) && lines.contains(typed),
                              QStringLiteral("the words went elsewhere or in part: ") + lines.left(300));
                    }
                }
                check(holding == 1, QStringLiteral("notes holding the words: %1").arg(holding));
            });
        }
    });
}

}  // namespace journeys::launch_typing
