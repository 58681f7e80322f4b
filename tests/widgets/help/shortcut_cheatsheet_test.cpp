// The shortcut sheet: the two key forms, the filter over labels, keys and
// keywords, the sections and their counts, and the view in both languages.
#include "widgets/help/shortcut_cheatsheet/shortcut_cheatsheet.h"

#include "core/commands/command_tables.h"
#include "widgets/dialogs/dialog_view_fixture.h"

namespace shortcut_cheatsheet_test {

class ShortcutCheatsheetTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        initializeCommands();
    }
    void TearDown() override {
        CommandRegistry::instance().clear();
        DialogViewTest::TearDown();
    }
    static QStringList capsOf(const char* id, bool mac) {
        return ShortcutCheatsheetDialogState::keyCaps(*CommandRegistry::instance().find(QString::fromLatin1(id)), mac);
    }
    static QStringList listedIds(const ShortcutCheatsheetDialogState& sheet) {
        QStringList ids;
        for (CommandCategory c : allCommandCategories()) {
            for (const CommandDef& d : sheet.filteredCommands(c)) ids << d.id;
        }
        return ids;
    }
};

TEST_F(ShortcutCheatsheetTest, EachFormShowsItsOwnKeys) {
    struct Case {
        const char* id;
        QStringList mac;
        QStringList win;
    };
    const Case cases[] = {
        {"editor.indent", {"⇥"}, {"Tab"}},
        {"editor.outdent", {"⇧⇥"}, {"Shift", "Tab"}},
        {"tab.next", {"⌃⇥"}, {"Ctrl", "Tab"}},
        {"view.toggleFocusMode", {"⇧⌘F"}, {"F11"}},
        {"editor.findNext", {"⌘G"}, {"F3"}},
        {"help.commandPalette", {"⇧⌘P"}, {"Ctrl", "Shift", "P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(capsOf(c.id, true), c.mac);
        EXPECT_EQ(capsOf(c.id, false), c.win);
    }
    ShortcutCheatsheetDialogState sheet(CommandRegistry::instance());
    EXPECT_EQ(sheet.showMac(), kMacKeyForm) << "this platform's form comes first";
}

TEST_F(ShortcutCheatsheetTest, TheFilterMatchesLabelsKeysAndKeywordsAsTyped) {
    ShortcutCheatsheetDialogState sheet(CommandRegistry::instance());
    sheet.setShowMac(false);
    const QStringList all = listedIds(sheet);
    EXPECT_FALSE(all.contains(QStringLiteral("editor.undo"))) << "no keys, no row";

    sheet.setQuery(QStringLiteral("shift"));
    const QStringList winShift = listedIds(sheet);
    EXPECT_TRUE(winShift.contains(QStringLiteral("help.commandPalette"))) << "its caps read Shift";
    sheet.setShowMac(true);
    EXPECT_FALSE(listedIds(sheet).contains(QStringLiteral("help.commandPalette"))) << "the Mac text has the glyph";

    sheet.setQuery(QStringLiteral("BOLD"));
    EXPECT_TRUE(listedIds(sheet).contains(QStringLiteral("editor.toggleBold")));
    sheet.setQuery(QStringLiteral(" bold"));
    EXPECT_FALSE(listedIds(sheet).contains(QStringLiteral("editor.toggleBold"))) << "the space is kept";

    sheet.setQuery(QStringLiteral("zzzz"));
    EXPECT_TRUE(sheet.sections().isEmpty());
    sheet.toggleSection(int(CommandCategory::format));
    sheet.setQuery(QString());
    // Sections keep their flags through a search; counts match their rows.
    const QVariantList sections = sheet.sections();
    ASSERT_FALSE(sections.isEmpty());
    int previous = -1;
    for (const QVariant& v : sections) {
        const QVariantMap s = v.toMap();
        EXPECT_GT(s.value("category").toInt(), previous) << "in category order";
        previous = s.value("category").toInt();
        EXPECT_EQ(s.value("count").toInt(), s.value("rows").toList().size());
        EXPECT_EQ(s.value("expanded").toBool(), previous != int(CommandCategory::format));
    }
}

TEST_F(ShortcutCheatsheetTest, TheViewListsCtrlKeysAndSaysWhenNothingMatches) {
    openWindow(1000, 800);
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        auto task = showShortcutCheatsheet(page());
        shown();
        QQuickItem* panel = find(QStringLiteral("shortcutCheatsheetPanel"));
        ASSERT_TRUE(panel);
        EXPECT_LE(panel->width(), 520);
        EXPECT_LE(panel->height(), 800 * 0.75 + 0.5);
        QQuickItem* bold = find(QStringLiteral("cheatsheetRow_editor.toggleBold"));
        if (!bold) {
            // Lazily built sections: filter down to it.
            type(QStringLiteral("bold"));
            bold = find(QStringLiteral("cheatsheetRow_editor.toggleBold"));
        }
        ASSERT_TRUE(bold);
        QStringList caps;
        for (int i = 0; i < 3; ++i) {
            if (QQuickItem* cap = quick_items::find(bold, QStringLiteral("keyCap_editor.toggleBold_%1").arg(i)))
                caps << cap->property("text").toString();
        }
        const QStringList want = kMacKeyForm ? QStringList{"⌘B"} : QStringList{"Ctrl", "B"};
        EXPECT_EQ(caps, want);
        keep(grab(), zh ? QStringLiteral("cheatsheet_zh") : QStringLiteral("cheatsheet_en"));
        type(QStringLiteral("zzzz"));
        QQuickItem* empty = find(QStringLiteral("cheatsheetEmpty"));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->property("text").toString(),
                  zh ? QStringLiteral("没有找到匹配的快捷键") : QStringLiteral("No matching shortcuts found"));
        key(Qt::Key_Escape);
        runSync(std::move(task));
        EXPECT_TRUE(goneSoon(QStringLiteral("shortcutCheatsheet")));
    }
}

}  // namespace shortcut_cheatsheet_test
