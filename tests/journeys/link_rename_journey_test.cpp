// Notes linking to "A" as a new user finds them in the library: "A" renamed
// with F2 to "A2" says "Updated 2 links", and B (never opened) and C (the
// note the start showed, in another tab now) link to "A2" in the vault; in
// Chinese a second rename, to "甲", reaches them the same way. Then, in
// English and in Chinese, the linked note as other views show it: the
// pointer resting on B's link to "A" shows A's preview with its tags;
// Ctrl+K embeds "A#Results" in B and its card shows that section; the card
// grid and a hovered tab show the notes' thumbnails; once A has a password
// of its own, its card shows the lock and no picture of it.
#include "journeys/journey.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace journeys::link_rename {

const QString kPassword = QStringLiteral("heron-count-42");

QString linkTargetOf(const Json& note) {
    const Json& blocks = note["blocks"];
    if (!blocks.is_array() || blocks.empty()) return {};
    const Json& content = blocks[0].value("content", Json::object());
    const Json spans = content.value("spans", Json::array());
    if (!spans.is_array() || spans.empty()) return {};
    return json::toQ(spans[0].value("data", Json::object()).value("target", std::string()));
}

// F2 on the row of `from`, the new title typed, Enter; the status that says
// how many notes had their links rewritten.
void renameInTheList(AppRun& app, const QString& from, const QString& to, const QString& said) {
    app.click(waitForTitleRow(app, from));
    app.waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.text == from; });
    app.click(waitForTitleRow(app, from));
    app.key(QStringLiteral("F2"));
    app.waitFor(QStringLiteral("inlineRenameInput"), [](const Item& i) { return i.visible && i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(to);
    const qint64 mark = app.passingMark();
    app.key(QStringLiteral("Return"));
    app.waitGone(QStringLiteral("inlineRenameInput"));
    waitForTitleRow(app, to);
    // The status hub's tooltip shows it for two seconds.
    app.waitForPassing(QStringLiteral("smartSignalHub"), said, mark, 60000);
}

void waitForLinksTo(const QString& folder, const QString& title) {
    waitForVault(folder, kPassword, [&](const VaultDump& v) {
        int renamed = 0;
        for (const Json& n : v.notes()) {
            const QString t = json::toQ(n.value("title", std::string()));
            if ((t == u"B" || t == u"C") && linkTargetOf(n) == title) ++renamed;
        }
        return renamed == 2;
    }, QStringLiteral("B's and C's links to ") + title, 60000);
}

TEST(LinkRenameJourney, ARenameInTheListReachesTheLinksOfNotesThatAreNotShown) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Herons"));
        j.step("a vault of three notes, two linking to A", [&] {
            createVault(*app, QStringLiteral("Herons"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("link_rename_vault_fixture_helper"), folder, kPassword);
        });
        app = &j.start();
        j.step("A renamed to A2 with F2: \"Updated 2 links\", and B and C link to A2", [&] {
            unlockAtLaunch(*app, kPassword);
            renameInTheList(*app, QStringLiteral("A"), QStringLiteral("A2"), QStringLiteral("Updated 2 links"));
            waitForLinksTo(folder, QStringLiteral("A2"));
            keepScreen(j, QStringLiteral("link-rename-en"), 300);
        });
        j.step("in Chinese, A2 renamed to 甲: B and C link to 甲", [&] {
            switchToChinese(*app);
            renameInTheList(*app, QStringLiteral("A2"), QStringLiteral("甲"), QStringLiteral("已更新 2 个链接"));
            waitForLinksTo(folder, QStringLiteral("甲"));
            keepScreen(j, QStringLiteral("link-rename-zh"), 300);
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

// The texts of the items of that name shown inside `in`.
QStringList textsWithin(const ItemMap& m, const Item& in, const QString& name) {
    QStringList out;
    for (const Item& i : m.shownWithPrefix(name)) {
        if (i.name == name && in.rect.contains(i.rect.center())) out << i.text;
    }
    return out;
}

struct Look {
    const char* name;
    const char* locale;
    QString lockNote, standalone;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", QStringLiteral("Lock Note..."), QStringLiteral("standalone block")},
        {"chinese", "zh", QStringLiteral("锁定笔记..."), QStringLiteral("独立块")},
    };
    return all;
}

class LinkedNoteJourney : public ::testing::TestWithParam<Look> {};

TEST_P(LinkedNoteJourney, TheLinkedNotesEmbedPreviewThumbnailsAndLockedCard) {
    const Look& look = GetParam();
    const QString suffix = QLatin1Char('-') + QLatin1String(look.name);
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Egrets"));
        j.step("a vault of three notes, two linking to A", [&] {
            createVault(*app, QStringLiteral("Egrets"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("link_rename_vault_fixture_helper"), folder, kPassword);
        });
        app = &j.start();
        QString a, b, c;
        j.step("B opened: the pointer resting on its link shows A's preview with A's tags", [&] {
            unlockAtLaunch(*app, kPassword);
            const VaultDump vault = readVault(folder, kPassword);
            a = noteIdOf(vault, QStringLiteral("A"));
            b = noteIdOf(vault, QStringLiteral("B"));
            c = noteIdOf(vault, QStringLiteral("C"));
            app->click(waitForTitleRow(*app, QStringLiteral("B")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == u"B"; });
            std::optional<Item> line;
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (i.text.contains(u"is where the count is")) return (line = i).has_value();
                }
                return false;
            }, QStringLiteral("B's line"));
            // The line starts with the link "A".
            pointerTo(j, *line, line->rect.topLeft() + QPoint(4, line->rect.height() / 2));
            app->waitUntil([&](const ItemMap& m) {
                const std::optional<Item> card = m.shown(QStringLiteral("linkPreview"));
                return card && textsWithin(m, *card, QStringLiteral("label")) == QStringList{"birds", "river"};
            }, QStringLiteral("A's preview with the tags birds and river"));
            keepScreen(j, QStringLiteral("link-preview") + suffix, 300);
            pointerTo(j, *line, line->rect.bottomRight() + QPoint(0, 120));
            app->waitGone(QStringLiteral("linkPreview"));
        });
        j.step("Ctrl+K in B: \"A#Results\" as a standalone embed shows that section", [&] {
            // The caret after B's line.
            std::optional<Item> line;
            app->waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (i.text.contains(u"is where the count is")) return (line = i).has_value();
                }
                return false;
            }, QStringLiteral("B's line"));
            app->click(*line);
            app->key(QStringLiteral("End"));
            app->key(QStringLiteral("ctrl+k"));
            app->waitFor(QStringLiteral("linkTargetField"), [](const Item& i) { return i.visible; });
            app->click(QStringLiteral("linkTargetField"));
            app->type(QStringLiteral("A#Results"));
            app->click(QStringLiteral("linkStandalone"));
            app->click(app->waitFor(QStringLiteral("linkModeEmbed")));
            app->waitFor(QStringLiteral("linkHint"), [&](const Item& i) { return i.text.contains(look.standalone); });
            app->click(QStringLiteral("linkInsert"));
            app->waitGone(QStringLiteral("universalLinkDialog"));
            // The card under the line reads A's Results section, not its start.
            app->waitUntil([](const ItemMap& m) {
                for (const Item& i : m.all(QStringLiteral("editorCardText"))) {
                    if (i.visible && i.text.contains(u"Forty-two herons") && !i.text.contains(u"Counted at dawn")) return true;
                }
                return false;
            }, QStringLiteral("the embed card with A's Results"));
            keepScreen(j, QStringLiteral("embed") + suffix, 300);
        });
        j.step("the card grid shows the three notes' thumbnails", [&] {
            app->click(QStringLiteral("modeTab_cardGrid"));
            app->waitUntil([&](const ItemMap& m) {
                int drawn = 0;
                for (const QString& id : {a, b, c}) drawn += cardPictureInk(j, m, id).value_or(0) > 40;
                return drawn >= 2;  // a narrow sidebar holds two cards in view
            }, QStringLiteral("the cards' thumbnails"));
            keepScreen(j, QStringLiteral("card-grid") + suffix, 300);
        });
        j.step("B's tab, the pointer resting on it, shows B's thumbnail", [&] {
            std::optional<Item> tab;
            app->waitUntil([&](const ItemMap& m) {
                for (int i = 0; i < 8 && !tab; ++i) {
                    const std::optional<Item> title = m.shown(QStringLiteral("tabTitle%1").arg(i));
                    if (title && title->text == u"B") tab = m.shown(QStringLiteral("tab%1").arg(i));
                }
                return tab.has_value();
            }, QStringLiteral("B's tab"));
            pointerTo(j, *tab, tab->centre());
            app->waitFor(QStringLiteral("tabPreviewCard"), [](const Item& i) { return i.visible; });
            app->waitUntil([&](const ItemMap& m) {
                const std::optional<Item> picture = m.shown(QStringLiteral("tabPreviewPicture"));
                return picture && inkPixels(j.desktop().grabWindow(picture->window), picture->rect) > 40;
            }, QStringLiteral("B's thumbnail under its tab"));
            keepScreen(j, QStringLiteral("tab-preview") + suffix, 300);
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("tabPreviewCard"));
        });
        j.step("A locked with a password of its own: its card shows the lock and no picture", [&] {
            app->click(QStringLiteral("modeTab_titles"));
            const Item row = waitForTitleRow(*app, QStringLiteral("A"));
            app->rightClickAt(row, row.centre() - row.rect.topLeft());
            chooseMenuRow(*app, look.lockNote);
            app->waitFor(QStringLiteral("passwordField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("own-key-7"));
            app->click(QStringLiteral("confirmField"));
            app->type(QStringLiteral("own-key-7"));
            app->click(QStringLiteral("confirmButton"));
            app->waitGone(QStringLiteral("masterPasswordDialog"));
            app->click(QStringLiteral("modeTab_cardGrid"));
            app->waitUntil([&](const ItemMap& m) {
                const std::optional<Item> card = m.shown(QStringLiteral("card_") + a);
                if (!card) return false;
                bool lock = false, picture = false;
                for (const Item& i : m.shownWithPrefix(QStringLiteral("card"))) {
                    if (!card->rect.contains(i.rect.center())) continue;
                    lock |= i.name == u"cardLock";
                    picture |= i.name == u"cardImage";
                }
                return lock && !picture;
            }, QStringLiteral("A's card with its lock"));
            // Its picture is gone from the vault too.
            check(!QFile::exists(folder + QStringLiteral("/thumbnails/") + a + QStringLiteral(".enc.json")),
                  QStringLiteral("A's thumbnail is still in the vault"));
            keepScreen(j, QStringLiteral("locked-card") + suffix, 300);
            EXPECT_EQ(quit(*app), 0);
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, LinkedNoteJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::link_rename
