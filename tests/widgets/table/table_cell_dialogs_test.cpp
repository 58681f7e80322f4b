// The dialogs a cell opens, with scripted dialogs: what reaches the cell
// editor's caret, the overlay flag while they are open, the favourites and
// the copied link.
#include "core/table/table_test_host.h"
#include "platform/clipboard.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "widgets/table/table_cell_dialogs.h"
#include "widgets/toolbar/symbol_formula_panel.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

#include <gtest/gtest.h>

namespace table_cell_dialogs_test {

class Cell : public TableCellEditorPort {
public:
    bool mounted() const override { return isMounted; }
    bool editingInline() const override { return inlineEditing; }
    void insertTextAtCursor(const QString& text) override { inserted << text; }
    void focusCellEditor() override { ++focused; }
    bool isMounted = true;
    bool inlineEditing = true;
    QStringList inserted;
    int focused = 0;
};

class TableCellDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto memory = std::make_unique<MemoryClipboard>();
        clipboard = memory.get();
        Clipboard::setInstance(std::move(memory));
    }
    void TearDown() override {
        Clipboard::setInstance(nullptr);
        setInterfaceChinese(false);
    }
    MemoryClipboard* clipboard = nullptr;
    table_test::TestTableHost host{table_test::tableOf({{QStringLiteral("a")}})};
};

TEST_F(TableCellDialogsTest, AFormulaFromTheMathEditorGoesInAsDollarLatex) {
    struct Case {
        const char* what;
        std::optional<MathEditDialogResult> result;
        bool mounted;
        QStringList inserted;
        int focused;
    };
    const QList<Case> cases = {
        {"inline", MathEditDialogResult{false, QStringLiteral("x^2")}, true, {QStringLiteral("$x^2$")}, 1},
        {"block is inline too", MathEditDialogResult{true, QStringLiteral("\\sum")}, true, {QStringLiteral("$\\sum$")}, 1},
        {"empty", MathEditDialogResult{false, QString()}, true, {}, 0},
        {"cancelled", std::nullopt, true, {}, 0},
        {"component gone", MathEditDialogResult{false, QStringLiteral("y")}, false, {}, 0},
    };
    for (const Case& c : cases) {
        TableCellDialogs dialogs;
        Cell cell;
        std::optional<MathEditDialogOptions> asked;
        bool openWhileShown = false;
        dialogs.showMath = [&](MathEditDialogOptions o) -> QCoro::Task<std::optional<MathEditDialogResult>> {
            asked = o;
            openWhileShown = dialogs.cellDialogOpen();
            cell.isMounted = c.mounted;
            co_return c.result;
        };
        runSync(dialogs.openMathEditDialogForCell(cell, {Qt::white, Qt::black, QColor(0, 0, 0, 30)}));
        ASSERT_TRUE(asked) << c.what;
        EXPECT_TRUE(asked->initialLatex.isEmpty());
        EXPECT_FALSE(asked->isBlock);
        EXPECT_EQ(asked->surfaceColor, QColor(Qt::white));
        EXPECT_TRUE(openWhileShown) << c.what;
        EXPECT_FALSE(dialogs.cellDialogOpen()) << c.what;
        EXPECT_EQ(cell.inserted, c.inserted) << c.what;
        EXPECT_EQ(cell.focused, c.focused) << c.what;
    }
}

TEST_F(TableCellDialogsTest, TheSymbolPanelInsertsClosesAndKeepsTheEditorsFavourites) {
    host.favorites = {QStringLiteral("alpha")};
    TableCellDialogs dialogs;
    Cell cell;
    int closes = 0;
    dialogs.showSymbols = [&](SymbolFormulaPanelOptions o, TableMenuColors, std::shared_ptr<TableDialogCloser> closer) -> QCoro::Task<> {
        closer->close = [&closes] { ++closes; };
        EXPECT_TRUE(dialogs.cellDialogOpen());
        SymbolFormulaPanelState panel(o);
        EXPECT_EQ(panel.currentTab(), 1);  // Unicode
        EXPECT_EQ(panel.favoriteIds(), QStringList{QStringLiteral("alpha")});
        EXPECT_FALSE(panel.closable());
        panel.toggleFavorite(QStringLiteral("beta"));
        panel.insert(QStringLiteral("\\beta"), true);
        panel.insert(QStringLiteral("Ω"), false);
        co_return;
    };
    runSync(dialogs.openSymbolPanelForCell(cell, host, {}));
    EXPECT_EQ(cell.inserted, (QStringList{QStringLiteral("$\\beta$"), QStringLiteral("Ω")}));
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(host.favorites, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_FALSE(dialogs.cellDialogOpen());
    EXPECT_EQ(cell.focused, 1);
}

// The dialogs belong to the window and can outlast the table that opened
// them (its note changed from outside while one was open): their answer then
// reaches neither the cell nor the editor's favourites.
TEST_F(TableCellDialogsTest, AnAnswerAfterTheTableHasGoneGoesNowhere) {
    host.favorites = {QStringLiteral("alpha")};
    for (const bool math : {true, false}) {
        SCOPED_TRACE(math ? "math editor" : "symbol panel");
        Cell cell;
        QPromise<void> answer;
        answer.start();
        const QFuture<void> answered = answer.future();
        std::optional<SymbolFormulaPanelOptions> panelOptions;
        int closes = 0;
        auto dialogs = std::make_unique<TableCellDialogs>();
        // Each presenter's frame holds only what the test owns: the dialogs'
        // own copy of the function goes with them.
        dialogs->showMath = [answered](MathEditDialogOptions) {
            return [](QFuture<void> f) -> QCoro::Task<std::optional<MathEditDialogResult>> {
                co_await f;
                co_return MathEditDialogResult{false, QStringLiteral("x")};
            }(answered);
        };
        dialogs->showSymbols = [answered, &panelOptions, &closes](SymbolFormulaPanelOptions o, TableMenuColors,
                                                                 std::shared_ptr<TableDialogCloser> closer) {
            closer->close = [&closes] { ++closes; };
            return [](QFuture<void> f, SymbolFormulaPanelOptions o, std::optional<SymbolFormulaPanelOptions>& out)
                       -> QCoro::Task<> {
                co_await f;
                out = std::move(o);
                SymbolFormulaPanelState panel(*out);
                panel.toggleFavorite(QStringLiteral("beta"));
                panel.insert(QStringLiteral("Ω"), false);
            }(answered, std::move(o), panelOptions);
        };
        auto pending = math ? dialogs->openMathEditDialogForCell(cell, {})
                            : dialogs->openSymbolPanelForCell(cell, host, {});
        EXPECT_TRUE(dialogs->cellDialogOpen());
        dialogs.reset();
        answer.finish();
        runSync(std::move(pending));
        EXPECT_TRUE(cell.inserted.isEmpty());
        EXPECT_EQ(cell.focused, 0);
        EXPECT_EQ(host.favorites, QStringList{QStringLiteral("alpha")});
        if (!math) EXPECT_EQ(closes, 1) << "the panel still closes on a pick";
    }
}

TEST_F(TableCellDialogsTest, ATappedLinkIsCopiedAndNamedInBothLanguages) {
    TableCellDialogs dialogs;
    Cell cell;
    QList<QPair<QString, int>> snacks;
    dialogs.showSnack = [&snacks](const QString& text, int ms) { snacks << qMakePair(text, ms); };
    dialogs.openUrl(cell, QStringLiteral("https://example.org/a"));
    setInterfaceChinese(true);
    dialogs.openUrl(cell, QStringLiteral("https://example.org/b"));
    cell.isMounted = false;
    dialogs.openUrl(cell, QStringLiteral("https://example.org/c"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("https://example.org/c"));
    EXPECT_EQ(snacks, (QList<QPair<QString, int>>{{QStringLiteral("Link copied: https://example.org/a"), 2000},
                                                  {QStringLiteral("链接已复制：https://example.org/b"), 2000}}));
}

TEST(SymbolFormulaPanelStateTest, TabsClampAndResetTheSearchFavouritesToggleInOrder) {
    QList<QStringList> reported;
    SymbolFormulaPanelOptions o;
    o.initialTab = 7;
    o.favoriteIds = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    o.onFavoritesChanged = [&reported](const QStringList& ids) { reported << ids; };
    SymbolFormulaPanelState panel(o);
    EXPECT_EQ(panel.currentTab(), 2);
    EXPECT_EQ(panel.selectedCategory(), std::nullopt);
    EXPECT_EQ(panel.favoriteIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    panel.setQuery(QStringLiteral("  sum "));
    EXPECT_EQ(panel.query(), QStringLiteral("sum"));
    panel.setCurrentTab(0);
    EXPECT_TRUE(panel.query().isEmpty());
    EXPECT_EQ(panel.selectedCategory(), std::optional(QStringLiteral("templates")));
    panel.setCurrentTab(-3);  // already the first tab: the search stays
    panel.toggleFavorite(QStringLiteral("a"));
    panel.toggleFavorite(QStringLiteral("c"));
    EXPECT_EQ(reported, (QList<QStringList>{{QStringLiteral("b")}, {QStringLiteral("b"), QStringLiteral("c")}}));
    EXPECT_EQ(SymbolFormulaPanelState(SymbolFormulaPanelOptions{{}, {}, {}, {}, -1}).currentTab(), 0);
}

}  // namespace table_cell_dialogs_test
