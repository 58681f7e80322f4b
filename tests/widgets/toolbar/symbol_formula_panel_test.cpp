// The symbol and formula panel: its tabs, search and favourites as a host
// sees them, and the panel shown in the table cell's dialog, used by mouse.
#include "widgets/dialogs/dialog_view_fixture.h"
#include "widgets/toolbar/symbol_formula_panel.h"

namespace symbol_formula_panel_test {

struct Inserted {
    QString text;
    bool isLatex;
    bool operator==(const Inserted&) const = default;
};

struct Host {
    QList<Inserted> inserted;
    QList<QStringList> favourites;
    SymbolFormulaPanelOptions options(int tab, QStringList favs = {}) {
        SymbolFormulaPanelOptions o;
        o.initialTab = tab;
        o.favoriteIds = std::move(favs);
        o.onInsert = [this](const QString& text, bool isLatex) { inserted << Inserted{text, isLatex}; };
        o.onFavoritesChanged = [this](const QStringList& ids) { favourites << ids; };
        return o;
    }
};

TEST(SymbolFormulaPanel, TabsOpenOnTheirDefaultCategoryAndSearchCoversEveryRow) {
    Host host;
    struct Case {
        int initialTab;
        int tab;
        const char* category;
        int rows;
    };
    const std::vector<Case> cases = {
        {-1, 0, "templates", 16},
        {0, 0, "templates", 16},
        {1, 1, "unicode_math", 24},
        {5, 2, "", 0},
    };
    for (const Case& c : cases) {
        SymbolFormulaPanelState panel(host.options(c.initialTab));
        EXPECT_EQ(panel.currentTab(), c.tab) << c.initialTab;
        EXPECT_EQ(panel.selectedCategoryId(), QLatin1String(c.category)) << c.initialTab;
        EXPECT_EQ(panel.rowIds().size(), c.rows) << c.initialTab;
    }
    SymbolFormulaPanelState panel(host.options(0));
    EXPECT_EQ(panel.categoryChips().size(), 13);
    panel.toggleCategory(QStringLiteral("templates"));
    EXPECT_EQ(panel.rowIds().size(), 202);
    panel.setCurrentTab(1);
    EXPECT_EQ(panel.categoryChips().size(), 10);
    panel.toggleCategory(QStringLiteral("unicode_math"));
    EXPECT_EQ(panel.rowIds().size(), 195);
    // A search on the Unicode tab finds LaTeX rows too, and they go in as LaTeX.
    panel.setQuery(QStringLiteral(" frac "));
    EXPECT_TRUE(panel.rowIds().contains("frac"));
    EXPECT_TRUE(panel.rowIds().contains("cfrac"));
    panel.tapSymbol(QStringLiteral("cfrac"));
    panel.tapSymbol(QStringLiteral("u_frac12"));
    EXPECT_EQ(host.inserted, (QList<Inserted>{{"\\cfrac{·}{·}", true}, {"½", false}}));
    // Another tab clears the search and takes its own category.
    panel.setCurrentTab(0);
    EXPECT_EQ(panel.query(), QString());
    EXPECT_EQ(panel.selectedCategoryId(), QStringLiteral("templates"));
    // The matrix row gives a 2 × 2 matrix with slots, never its marker.
    host.inserted.clear();
    panel.tapSymbol(QStringLiteral("mxn"));
    EXPECT_EQ(host.inserted, (QList<Inserted>{{"\\begin{pmatrix} · & · \\\\ · & · \\end{pmatrix}", true}}));
}

TEST(SymbolFormulaPanel, FavouritesToggleInCatalogueOrderAndReportTheWholeList) {
    Host host;
    SymbolFormulaPanelState panel(host.options(2, {QStringLiteral("beta")}));
    EXPECT_EQ(panel.rowIds(), QStringList{"beta"});
    panel.toggleFavorite(QStringLiteral("alpha"));
    EXPECT_EQ(host.favourites.last(), QStringList({"beta", "alpha"}));
    // The tab lists the catalogue's order, not the order they were added.
    EXPECT_EQ(panel.rowIds(), QStringList({"alpha", "beta"}));
    EXPECT_TRUE(panel.chipTooltip("alpha").endsWith("Right-click to remove from favorites"));
    panel.toggleFavorite(QStringLiteral("alpha"));
    panel.toggleFavorite(QStringLiteral("beta"));
    EXPECT_EQ(host.favourites.last(), QStringList());
    EXPECT_TRUE(panel.rowIds().isEmpty());
    EXPECT_EQ(panel.emptyText(), QStringLiteral("Right-click a symbol to add to favorites"));
    EXPECT_EQ(panel.chipTooltip("u_euro"), QStringLiteral("euro  €\nRight-click to add to favorites"));
    setInterfaceChinese(true);
    EXPECT_EQ(panel.emptyText(), QStringLiteral("右键点击符号可添加到收藏"));
    setInterfaceChinese(false);
}

class SymbolFormulaPanelView : public DialogViewTest {};

// The table cell's dialog: a right-click makes a favourite, a tap inserts and
// closes, the Date chip reads the clock when tapped.
TEST_F(SymbolFormulaPanelView, TheTableDialogFavouritesInsertsAndDatesOnTheClock) {
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        openWindow(900, 640);
        Host host;
        auto clock = std::make_shared<ManualClock>();
        clock->setMs(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)).toMSecsSinceEpoch());
        SymbolFormulaPanelOptions o = host.options(1, {QStringLiteral("alpha")});
        o.clock = clock;
        std::function<void()> closer;
        auto task = showSymbolFormulaPanelDialog(page(), o, QColor(0xFF, 0xFD, 0xF5), QColor(0x33, 0x33, 0x33), &closer);
        shown();
        auto* dialog = top<SymbolFormulaPanelDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(shownItem(find(QStringLiteral("symbolPanelClose"))));
        QQuickItem* inf = find(QStringLiteral("symbolChip_u_inf"));
        ASSERT_TRUE(inf);
        QTest::mouseClick(window(), Qt::RightButton, Qt::NoModifier, itemPoint(inf, inf->width() / 2, inf->height() / 2));
        settle(40);
        EXPECT_EQ(host.favourites.last(), QStringList({"alpha", "u_inf"}));
        inf = find(QStringLiteral("symbolChip_u_inf"));
        EXPECT_TRUE(shownItem(inf->findChild<QQuickItem*>(QStringLiteral("favoriteStar"))));
        keep(grab(), chinese ? QStringLiteral("symbol_panel_dialog_zh") : QStringLiteral("symbol_panel_dialog_en"));
        // The date across midnight; the chips end the strip.
        QQuickItem* strip = find(QStringLiteral("symbolPanelChips"));
        ASSERT_TRUE(strip);
        strip->setProperty("contentX", strip->property("contentWidth").toDouble() - strip->width());
        settle(30);
        click(find(QStringLiteral("symbolPanel_date")));
        clock->advanceMs(1000);
        click(find(QStringLiteral("symbolPanel_date")));
        click(find(QStringLiteral("symbolPanel_time")));
        EXPECT_EQ(host.inserted,
                  (QList<Inserted>{{"12/31/2025", false}, {"01/01/2026", false}, {"00:00", false}}));
        // The favourites tab shows both; the host closes the dialog after a tap.
        click(find(QStringLiteral("symbolTab2")));
        EXPECT_TRUE(find(QStringLiteral("symbolChip_alpha")));
        click(find(QStringLiteral("symbolChip_u_inf")));
        EXPECT_EQ(host.inserted.last(), (Inserted{"∞", false}));
        closer();
        runSync(std::move(task));
        ASSERT_TRUE(goneSoon(QStringLiteral("symbolFormulaPanelDialog")));
    }
}

}  // namespace symbol_formula_panel_test
