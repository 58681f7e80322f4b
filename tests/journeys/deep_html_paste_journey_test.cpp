// Another program offers HTML nested 100,000 deep on the clipboard (a list
// in a list, 100,000 times over); pasted into a note, its text arrives, the
// note takes the typing after it, and the app saves and quits as usual.
#include "journeys/journey.h"

#include <gtest/gtest.h>

namespace journeys::deep_html_paste {

const QString kPassword = QStringLiteral("deep-paste-2");

QByteArray nestedList(int depth) {
    QByteArray html;
    html.reserve(depth * 19 + 64);
    for (int i = 0; i < depth; ++i) html += "<ul><li>";
    html += "deep words";
    for (int i = 0; i < depth; ++i) html += "</li></ul>";
    return "<html><body>" + html + "</body></html>";
}

std::optional<Item> blockWith(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
        if (b.text.contains(text)) return b;
    return std::nullopt;
}

TEST(DeepHtmlPasteJourney, HtmlNestedAHundredThousandDeepPastesItsText) {
    Journey j;
    j.run([&] {
        AppRun& app = j.start();
        j.step("create the vault and a note", [&] {
            createVault(app, QStringLiteral("Deep"), kPassword);
            newNoteWithTheCaretInItsBody(app);
            app.type(QStringLiteral("Before"));
            app.key(QStringLiteral("Return"));
        });
        j.step("the nested HTML pasted: its text shows and the typing goes on after it", [&] {
            j.desktop().offerClipboard(nestedList(100'000), QStringLiteral("text/html"));
            app.key(QStringLiteral("ctrl+v"));
            app.waitUntil([](const ItemMap& m) { return blockWith(m, QStringLiteral("deep words")).has_value(); },
                          QStringLiteral("the pasted text"), 60'000);
            app.type(QStringLiteral(" and after"));
            app.waitUntil([](const ItemMap& m) { return blockWith(m, QStringLiteral("and after")).has_value(); },
                          QStringLiteral("the typing after the paste"));
            app.key(QStringLiteral("ctrl+s"));
        });
        j.step("saved, and the app quits as usual", [&] {
            waitForVault(j.folders().vault(QStringLiteral("Deep")), kPassword,
                         [](const VaultDump& v) {
                             for (const Json& n : v.notes())
                                 if (VaultDump::blockLines(n).join(u'\n').contains(QStringLiteral("deep words"))) return true;
                             return false;
                         },
                         QStringLiteral("the pasted text in the vault"));
            EXPECT_EQ(quit(app), 0);
        });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

}  // namespace journeys::deep_html_paste
