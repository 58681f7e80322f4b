// The command palette: the recent block, stepping with the arrows while the
// selection stays in view, and what Enter and a click run.
#include "widgets/help/command_palette/command_palette.h"

#include "core/commands/command_tables.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QtCore/QCoreApplication>

namespace command_palette_test {

class CommandPaletteTest : public DialogViewTest {
protected:
    void SetUp() override {
        DialogViewTest::SetUp();
        initializeCommands();
        // Every command but one runs; the run is counted by id.
        for (const CommandDef& def : registry().allCommands()) {
            if (def.id == kUnbound) continue;
            registry().bindHandler(def.id, [this, id = def.id] { ran << id; });
        }
    }
    void TearDown() override {
        registry().clear();
        DialogViewTest::TearDown();
    }
    static CommandRegistry& registry() { return CommandRegistry::instance(); }
    // Ten palette runs, the last one newest.
    void runTenFromThePalette() {
        const QList<CommandDef> all = registry().allCommands();
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(registry().execute(all.at(20 + i).id));
        ran.clear();
    }

    static inline const QString kUnbound = QStringLiteral("editor.toggleItalic");
    QStringList ran;
};

TEST_F(CommandPaletteTest, TheRecentBlockShowsOnlyWithoutAQuery) {
    CommandPaletteDialogState empty(registry());
    EXPECT_TRUE(empty.recent().isEmpty()) << "nothing run from the palette yet";
    EXPECT_EQ(empty.recentBlockHeight(), 0);

    runTenFromThePalette();
    CommandPaletteDialogState palette(registry());
    EXPECT_EQ(palette.recent().size(), 10);
    EXPECT_EQ(palette.recent().first().toMap().value("id"), registry().allCommands().at(29).id) << "newest first";
    EXPECT_EQ(palette.resultIds(), [] {
        QStringList ids;
        for (const CommandDef& d : CommandRegistry::instance().allCommands()) ids << d.id;
        return ids;
    }());
    EXPECT_EQ(palette.selectedIndex(), 0);

    palette.keyDown(Qt::Key_Down);
    palette.setQuery(QStringLiteral("bold"));
    EXPECT_TRUE(palette.recent().isEmpty());
    EXPECT_EQ(palette.resultIds().first(), QStringLiteral("editor.toggleBold"));
    EXPECT_EQ(palette.selectedIndex(), 0) << "a new query selects the first result";
    palette.setQuery(QStringLiteral("   "));
    EXPECT_EQ(palette.recent().size(), 10) << "blank again: the block is back";
}

TEST_F(CommandPaletteTest, SteppingThroughEveryResultKeepsTheSelectionInView) {
    runTenFromThePalette();
    CommandPaletteDialogState palette(registry());
    palette.setViewportHeight(423);
    const double block = palette.recentBlockHeight();
    EXPECT_EQ(block, 2 * 28 + 10 * 56 + 8);
    const int count = int(palette.results().size());
    auto selectionShown = [&] {
        const double top = block + palette.selectedIndex() * 56.0;
        return top >= palette.scrollTarget() - 0.5 && top + 56 <= palette.scrollTarget() + 423 + 0.5;
    };
    for (int i = 1; i < count; ++i) {
        palette.keyDown(Qt::Key_Down);
        ASSERT_EQ(palette.selectedIndex(), i);
        ASSERT_TRUE(selectionShown()) << "row " << i << " scrolled to " << palette.scrollTarget();
    }
    palette.keyDown(Qt::Key_Down);
    EXPECT_EQ(palette.selectedIndex(), count - 1) << "no wrap at the end";
    EXPECT_EQ(palette.scrollTarget(), block + count * 56.0 - 423) << "clamped to the list's end";
    palette.keyDown(Qt::Key_Down, /*autoRepeat=*/true);
    for (int i = 0; i < count + 2; ++i) palette.keyDown(Qt::Key_Up);
    EXPECT_EQ(palette.selectedIndex(), 0) << "no wrap at the start";
    EXPECT_TRUE(selectionShown());
}

TEST_F(CommandPaletteTest, EnterRunsTheSelectionAfterClosingAndOnlyThenRecordsIt) {
    struct Case {
        const char* name;
        QString query;
        QString runs;  // empty: nothing runs
        bool closes;
    };
    const Case cases[] = {
        {"a bound command", QStringLiteral("bold"), QStringLiteral("editor.toggleBold"), true},
        {"no handler", kUnbound, QString(), true},
        {"no match", QStringLiteral("zzzz"), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        auto* palette = new CommandPaletteDialogState(registry());
        palette->setQuery(c.query);
        const QStringList recentBefore = [] {
            QStringList ids;
            for (const CommandDef& d : CommandRegistry::instance().recentCommands()) ids << d.id;
            return ids;
        }();
        palette->keyDown(Qt::Key_Down);
        palette->keyDown(Qt::Key_Up);
        palette->keyDown(Qt::Key_Return);
        EXPECT_EQ(palette->isOpen(), !c.closes);
        EXPECT_TRUE(ran.isEmpty()) << "runs only once the key is handled";
        settle(10);
        EXPECT_EQ(ran, c.runs.isEmpty() ? QStringList() : QStringList{c.runs});
        const QList<CommandDef> recent = registry().recentCommands();
        if (c.runs.isEmpty()) {
            EXPECT_EQ(recent.size(), recentBefore.size());
        } else {
            ASSERT_FALSE(recent.isEmpty());
            EXPECT_EQ(recent.first().id, c.runs);
        }
        delete palette;
    }
}

TEST_F(CommandPaletteTest, TheViewRanksTypedTextShowsCtrlKeysAndRunsOnEnter) {
    openWindow(1000, 700);
    for (const bool zh : {false, true}) {
        SCOPED_TRACE(zh ? "zh" : "en");
        setInterfaceChinese(zh);
        ran.clear();
        auto task = showCommandPalette(page());
        shown();
        ASSERT_TRUE(find(QStringLiteral("commandPalette")));
        QQuickItem* panel = find(QStringLiteral("commandPalettePanel"));
        ASSERT_TRUE(panel);
        EXPECT_LE(panel->width(), 560);
        EXPECT_LE(panel->height(), 480);
        type(QStringLiteral("zzzz"));
        QQuickItem* empty = find(QStringLiteral("commandPaletteEmpty"));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->property("text").toString(),
                  zh ? QStringLiteral("没有找到匹配的命令") : QStringLiteral("No matching commands found"));
        for (int i = 0; i < 4; ++i) key(Qt::Key_Backspace);
        type(QStringLiteral("bold"));
        QQuickItem* row = find(QStringLiteral("commandPaletteRow_editor.toggleBold"));
        ASSERT_TRUE(row);
        QQuickItem* badge = quick_items::find(row, QStringLiteral("shortcutBadge_editor.toggleBold"));
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->property("text").toString(), kMacKeyForm ? QStringLiteral("⌘B") : QStringLiteral("Ctrl+B"));
        keep(grab(), zh ? QStringLiteral("command_palette_zh") : QStringLiteral("command_palette_en"));
        key(Qt::Key_Return);
        runSync(std::move(task));
        EXPECT_TRUE(goneSoon(QStringLiteral("commandPalette")));
        EXPECT_EQ(ran, QStringList{QStringLiteral("editor.toggleBold")});
    }
}

}  // namespace command_palette_test
