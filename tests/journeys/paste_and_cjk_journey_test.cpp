// Chinese typed on the keyboard and a 200 KB text pasted from another
// program's clipboard go into a note and are there, unchanged, after a
// restart: in the vault and on screen.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace journeys::paste_and_cjk {

const QString kPassword = QStringLiteral("paper-lantern-8");
const QString kChinese = QStringLiteral("中文笔记：春天种花");

// About 200 KB of distinct lines, so a lost, doubled or reordered line shows.
QStringList pastedLines() {
    QStringList lines;
    for (int i = 0; i < 2500; ++i) {
        lines << QStringLiteral("line %1 of the pasted text, long enough to make two hundred kilobytes in all ..")
                     .arg(i, 4, 10, QLatin1Char('0'));
    }
    return lines;
}

// The note's text blocks in order, with the editor's own empty lines left out.
QStringList paragraphs(const VaultDump& vault) {
    QStringList out;
    for (const QString& line : VaultDump::blockLines(vault.notes().front())) {
        if (line != QLatin1String("paragraph: ")) out << line;
    }
    return out;
}

// Equal lists, or where the first difference is (the lists are long).
::testing::AssertionResult sameLines(const QStringList& actual, const QStringList& expected) {
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i]) {
            return ::testing::AssertionFailure() << "line " << i << " is \"" << actual[i].left(200).toStdString()
                                                 << "\", expected \"" << expected[i].toStdString() << "\"";
        }
    }
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " lines, expected " << expected.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(PasteAndCjkJourney, ChineseTypedAndALargePasteAreKeptOverARestart) {
    Journey j;
    const QStringList lines = pastedLines();
    QStringList expected{QStringLiteral("paragraph: ") + kChinese};
    for (const QString& l : lines) expected << QStringLiteral("paragraph: ") + l;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Lantern"), kPassword); });
        j.step("type Chinese into a new note", [&] {
            newNoteWithTheCaretInItsBody(*app);
            app->type(kChinese);
            app->key(QStringLiteral("Return"));
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.text == kChinese) return true;
                    }
                    return false;
                },
                QStringLiteral("the Chinese text on screen"));
        });
        j.step("paste 200 KB from another program", [&] {
            const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
            check(text.size() > 200 * 1000, QStringLiteral("the paste is too small"));
            j.desktop().offerClipboard(text);
            app->key(QStringLiteral("ctrl+v"));
            app->waitUntil(
                [&lines](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.text == lines.back() && b.focus) return true;
                    }
                    return false;
                },
                QStringLiteral("the caret after the pasted text's last line"), 120000);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        {
            const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Lantern")), kPassword);
            ASSERT_EQ(vault.notes().size(), 1);
            EXPECT_TRUE(sameLines(paragraphs(vault), expected));
        }

        app = &j.start();
        j.step("after a restart the note shows both", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(app->waitFor(QStringLiteral("titleTile0")));
            app->waitUntil(
                [&lines](const ItemMap& m) {
                    QStringList texts;
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) texts << b.text;
                    return texts.contains(kChinese) && texts.contains(lines.front());
                },
                QStringLiteral("the Chinese line and the first pasted line"), 90000);
            EXPECT_EQ(quit(*app), 0);
        });
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Lantern")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        EXPECT_TRUE(sameLines(paragraphs(vault), expected));
    });
}

}  // namespace journeys::paste_and_cjk
