// The formatting strip above the note, driven by clicks on the offscreen
// platform: what each mode offers, the narrow form, the pen's dimming, the
// symbol strip and the menus' entries acting on the note.
#include "core/app_settings/settings_service.h"
#include "widgets/editor_pane/editor_pane_properties.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"
#include "editor_pane_view_fixture.h"

#include "widgets/dialogs/editor_style_dialog.h"
#include "widgets/editor_pane/markdown_source_mode.h"

#include "platform/clipboard.h"
#include "utils/color_utils.h"
#include "widgets/frosted_menu.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/editor_pane/editor_pane_pen.h"

namespace pane_toolbar_view_test {

using namespace editor_pane_test;

class PaneToolbarViewTest : public EditorPaneViewTest {
protected:
    void TearDown() override {
        if (FrostedMenuController* open = FrostedMenuController::openMenu()) open->dismiss();
        EditorPaneViewTest::TearDown();
    }

    EditorPaneState& pane(bool source, const QStringList& texts = {QStringLiteral("hello")}, QSize size = {900, 700}) {
        EditorPaneState& p = create(newNote(QStringLiteral("Strip"), texts), [source](EditorPaneArgs& a) {
            if (source) a.settings.previewMode = QStringLiteral("markdown");
        });
        loadAndShow(p, size);
        return p;
    }

    QStringList values(const QVariantList& entries) {
        QStringList out;
        for (const QVariant& e : entries) {
            const QVariantMap m = e.toMap();
            out << (m.value(QStringLiteral("divider")).toBool() ? QStringLiteral("-") : m.value(QStringLiteral("value")).toString());
        }
        return out;
    }

    // Opens a menu button with a click and answers the open menu.
    FrostedMenuController* openMenu(const char* id) {
        QQuickItem* button = part((QByteArray("toolbarMenu_") + id).constData());
        if (!button) return nullptr;
        clickOn(button);
        return FrostedMenuController::openMenu();
    }

    QQuickItem* field() { return part("sourceField"); }
    void select(int from, int to) {
        QMetaObject::invokeMethod(field(), "select", Q_ARG(int, from), Q_ARG(int, to));
        settle();
    }
};

TEST_F(PaneToolbarViewTest, EachModeOffersItsOwnControlsAndMoreEntries) {
    struct Case {
        bool source;
        bool clear;
        QStringList more;
    };
    const Case cases[] = {
        {false, true, {"find", "-", "history", "-", "hide_toolbar"}},
        {true, false, {"find", "-", "history", "-", "outline", "template", "style", "-", "hide_toolbar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source ? "source" : "rich");
        pane(c.source);
        ASSERT_TRUE(shows("paneToolbar"));
        EXPECT_EQ(shows("toolbar_clear"), c.clear);
        for (const char* always : {"toolbar_undo", "toolbar_redo", "toolbar_painter", "toolbar_bold", "toolbar_symbols",
                                   "toolbarMenu_heading", "toolbarMenu_list", "toolbarMenu_insert", "toolbarMenu_more"}) {
            EXPECT_TRUE(shows(always)) << always;
        }
        FrostedMenuController* menu = openMenu("more");
        ASSERT_NE(menu, nullptr);
        QStringList got;
        for (FrostedMenuEntry* e : menu->entries()) got << (e->isDivider ? QStringLiteral("-") : e->value.toString());
        EXPECT_EQ(got, c.more);
        menu->dismiss();
        settle();
        // The body starts below the strip.
        EXPECT_GE(part("paneBody")->mapToScene(QPointF(0, 0)).y(),
                  part("paneToolbar")->mapToScene(QPointF(0, part("paneToolbar")->height())).y() - 0.5);
        delete view;
        view = nullptr;
        window.reset();
    }
}

TEST_F(PaneToolbarViewTest, BelowSixHundredTheButtonsGrowToTouchSize) {
    for (const auto& [width, size] : {std::pair{599, 44.0}, std::pair{600, 36.0}}) {
        SCOPED_TRACE(width);
        pane(false, {QStringLiteral("x")}, {width, 600});
        QQuickItem* bold = part("toolbar_bold");
        ASSERT_NE(bold, nullptr);
        EXPECT_DOUBLE_EQ(bold->height(), size);
        delete view;
        view = nullptr;
        window.reset();
    }
}

TEST_F(PaneToolbarViewTest, PenModeDimsTheStripButTheHandwriteButtonStaysUsable) {
    EditorPaneState& p = pane(false);
    ASSERT_TRUE(p.part<EditorPanePen>()->isPenAvailable());
    ASSERT_TRUE(shows("toolbar_handwrite"));
    clickOn(part("toolbar_handwrite"));
    ASSERT_TRUE(p.part<EditorPanePen>()->penMode());
    advance(200ms);
    EXPECT_NEAR(part("toolbar_bold")->opacity(), 0.45, 0.01);
    EXPECT_DOUBLE_EQ(part("toolbar_handwrite")->opacity(), 1.0);
    // A dimmed button ignores the tap.
    clickOn(part("toolbar_symbols"));
    EXPECT_FALSE(p.toolbar()->symbolPanelOpen());
    clickOn(part("toolbar_handwrite"));
    EXPECT_FALSE(p.part<EditorPanePen>()->penMode());
}

TEST_F(PaneToolbarViewTest, HandwriteIsAbsentWithPageInkOff) {
    EditorPaneState& p = create(newNote(QStringLiteral("No ink"), {QStringLiteral("x")}),
                                [](EditorPaneArgs& a) { a.settings.pageInkEnabled = false; });
    loadAndShow(p);
    EXPECT_FALSE(p.toolbar()->buttonIds().contains(QStringLiteral("handwrite")));
    EXPECT_FALSE(shows("toolbar_handwrite"));
}

TEST_F(PaneToolbarViewTest, AnOpenPaneFollowsPageInkAndFooterSettingsChangedLater) {
    EditorPaneState& p = pane(false);
    ASSERT_TRUE(shows("toolbar_handwrite"));
    ASSERT_TRUE(shows("editorStatusBar"));
    p.part<EditorPanePen>()->togglePenMode();
    ASSERT_TRUE(p.part<EditorPanePen>()->penMode());

    AppSettings off;
    off.pageInkEnabled = false;
    off.editorShowFooterStats = false;
    p.adoptAppSettings(off);
    settle();
    EXPECT_FALSE(shows("toolbar_handwrite"));
    EXPECT_FALSE(shows("editorStatusBar"));
    EXPECT_FALSE(p.part<EditorPanePen>()->penMode());

    p.adoptAppSettings(AppSettings{});
    settle();
    EXPECT_TRUE(shows("toolbar_handwrite"));
    EXPECT_TRUE(shows("editorStatusBar"));
}

TEST_F(PaneToolbarViewTest, SymbolsOpenUnicodeTheFormulaEntryOpensLatexAndFormulasGoToTheEnd) {
    EditorPaneState& p = pane(true, {QStringLiteral("abc")});
    PaneToolbarState& bar = *p.toolbar();
    // From the insert menu: the LaTeX tab.
    FrostedMenuController* menu = openMenu("insert");
    ASSERT_NE(menu, nullptr);
    menu->select(QStringLiteral("math"));
    settle();
    ASSERT_TRUE(bar.symbolPanelOpen());
    EXPECT_EQ(bar.symbolPanel()->currentTab(), 0);
    ASSERT_TRUE(shows("symbolFormulaPanel"));
    // The button closes it and keeps the remembered tab; the next press opens Unicode.
    clickOn(part("toolbar_symbols"));
    EXPECT_FALSE(bar.symbolPanelOpen());
    EXPECT_FALSE(shows("symbolFormulaPanel"));
    EXPECT_EQ(bar.symbolPanelTab(), 0);
    clickOn(part("toolbar_symbols"));
    ASSERT_TRUE(bar.symbolPanelOpen());
    EXPECT_EQ(bar.symbolPanel()->currentTab(), 1);
    // A formula goes after the text whatever the caret; a symbol at the caret.
    select(1, 1);
    bar.symbolPanel()->insert(QStringLiteral("\\alpha"), true);
    settle();
    EXPECT_EQ(p.source()->text(), QStringLiteral("abc\n$\\alpha$"));
    EXPECT_EQ(p.source()->value().base, p.source()->text().size());
    select(1, 1);
    bar.symbolPanel()->insert(QStringLiteral("∞"), false);
    settle();
    EXPECT_EQ(p.source()->text(), QStringLiteral("a∞bc\n$\\alpha$"));
}

TEST_F(PaneToolbarViewTest, SourceMenusWriteMarkdownAndBlocksItCannotHoldAreOff) {
    // The word sits low enough that the selection's own toolbar is not over the strip.
    EditorPaneState& p = pane(true, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("word")});
    const QString before = p.source()->text();
    const int at = int(before.indexOf(QStringLiteral("word")));
    select(at, at + 4);
    clickOn(part("toolbar_bold"));
    EXPECT_EQ(p.source()->text(), before.left(at) + QStringLiteral("**word**\n"));

    FrostedMenuController* menu = openMenu("heading");
    ASSERT_NE(menu, nullptr);
    menu->select(2);
    settle();
    const QString headed = before.left(at) + QStringLiteral("## **word**\n");
    EXPECT_EQ(p.source()->text(), headed);

    menu = openMenu("insert");
    ASSERT_NE(menu, nullptr);
    QHash<QString, bool> enabled;
    for (FrostedMenuEntry* e : menu->entries()) {
        if (!e->isDivider) enabled.insert(e->value.toString(), e->enabled);
    }
    EXPECT_TRUE(enabled.value(QStringLiteral("hr")));
    EXPECT_TRUE(enabled.value(QStringLiteral("fold")));
    EXPECT_FALSE(enabled.contains(QStringLiteral("image"))) << "no file import into source text";
    const int end = int(headed.size());
    select(end, end);
    menu->select(QStringLiteral("hr"));
    settle();
    EXPECT_EQ(p.source()->text(), headed + QStringLiteral("\n---\n"));
    // Undo walks the field's own history.
    ASSERT_TRUE(p.source()->canUndo());
    clickOn(part("toolbar_undo"));
    EXPECT_EQ(p.source()->text(), headed);
}

TEST_F(PaneToolbarViewTest, HideToolbarSavesTheAppSettingsAndTheStripGoes) {
    EditorPaneState& p = pane(false);
    FrostedMenuController* menu = openMenu("more");
    ASSERT_NE(menu, nullptr);
    menu->select(QStringLiteral("hide_toolbar"));
    ASSERT_TRUE(pumpUntil([&] { settle(); return !runSync(SettingsService::instance().loadApp()).showMiniToolbar; }, 3000));
    settle();
    EXPECT_FALSE(p.toolbar()->shown());
    EXPECT_FALSE(shows("paneToolbar"));
}

// In source mode Page Settings opens the style card on the app's scope.
TEST_F(PaneToolbarViewTest, PageSettingsOpensTheStyleCardOnTheGlobalScope) {
    pane(true);
    FrostedMenuController* menu = openMenu("more");
    ASSERT_NE(menu, nullptr);
    menu->select(QStringLiteral("style"));
    QQuickItem* card = nullptr;
    ASSERT_TRUE(pumpUntil([&] { settle(); return (card = quick_items::find(window->contentItem(), QStringLiteral("editorStyleDialog"))); }, 3000));
    auto* dialog = qvariant_cast<EditorStyleDialogState*>(card->property("dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->scope(), StyleScope::global);
    dialog->outsideTapped();
    settle();
}

}  // namespace pane_toolbar_view_test

namespace pane_toolbar_view_test {

// Two presses on the painter lock it when the input system made them within
// 400 ms, however late a busy pane handles them, and not when it made them
// further apart, however soon.
TEST_F(PaneToolbarViewTest, ThePaintersDoubleTapIsTimedByThePressesOwnTimes) {
    const struct {
        const char* name;
        ulong apartMs;        // between the presses, as the input system stamped them
        qint64 handledApartMs;  // between the pane handling them
        bool locks;
    } cases[] = {
        {"quick presses handled late", 150, 1500, true},
        {"slow presses handled at once", 1000, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorPaneState& p = pane(false);
        p.focusEditor();
        settle();
        // Where the button stands now: the strip is laid out again after a tap.
        const auto tap = [&](ulong timestamp) {
            nextFrame();
            QQuickItem* button = part("toolbarHit_painter");
            ASSERT_NE(button, nullptr);
            const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
                QMouseEvent e(type, at, window->mapToGlobal(at), Qt::LeftButton, held, {});
                e.setTimestamp(timestamp);
                QCoreApplication::sendEvent(window.get(), &e);
            }
            settle();
        };
        tap(500'000);
        ASSERT_TRUE(p.source()->formatBrushOn());
        clock->advanceMs(c.handledApartMs);
        tap(500'000 + c.apartMs);
        EXPECT_EQ(p.source()->formatBrushOn(), c.locks);
        EXPECT_EQ(p.source()->formatBrushLocked(), c.locks);
        delete view;
        view = nullptr;
        window.reset();
    }
}

// The toolbox lies over the strip and the page: a tap on its Properties
// title edits the title there and nothing under it.
TEST_F(PaneToolbarViewTest, TheToolboxOverTheStripTakesItsOwnTaps) {
    EditorPaneState& p = pane(false, {QStringLiteral("hello")}, {1200, 800});
    p.part<EditorPaneToolbox>()->controller()->openProperties();
    // The panel slides in on the window's own clock.
    ASSERT_TRUE(pumpUntil([&] { settle(); QQuickItem* d = part("toolboxDrawer"); return d && part("propertiesTitle") && d->x() <= 1200 - 380 + 0.5; }, 3000));
    QQuickItem* title = part("propertiesTitle");
    ASSERT_NE(title, nullptr);
    clickOn(title);
    advance(50ms);
    QQuickItem* focused = window->activeFocusItem();
    EXPECT_TRUE(p.part<EditorPaneProperties>()->propertiesTab()->editingTitle()) << (focused ? focused->objectName().toStdString() : "none");
    QQuickItem* field = part("propertiesTitleField");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasActiveFocus()) << (focused ? focused->metaObject()->className() : "none");
}

TEST_F(PaneToolbarViewTest, TheStripsIconsStandOutOnADarkAndOnALightPaper) {
    for (const char* paperHex : {"#202124", "#FFF8E1"}) {
        SCOPED_TRACE(paperHex);
        const QColor paper = QVparseHexColor(QString::fromLatin1(paperHex));
        EditorPaneState& p = create(newNote(QStringLiteral("Paper"), {QStringLiteral("text")}),
                                    [&](EditorPaneArgs& a) { a.paperColorHex = QString::fromLatin1(paperHex); });
        loadAndShow(p, {900, 600});
        QQuickItem* bold = part("toolbar_bold");
        ASSERT_NE(bold, nullptr);
        const QImage shot = window->grabWindow();
        const qreal dpr = shot.devicePixelRatio();
        const QRectF r = bold->mapRectToScene(QRectF(0, 0, bold->width(), bold->height()));
        double best = 1;
        for (int y = int(r.top() * dpr); y < int(r.bottom() * dpr); ++y) {
            for (int x = int(r.left() * dpr); x < int(r.right() * dpr); ++x) {
                best = std::max(best, QVcontrastRatio(shot.pixelColor(x, y), paper));
            }
        }
        EXPECT_GE(best, 3.0) << "the B glyph is lost in the paper";
        delete view;
        view = nullptr;
        window.reset();
    }
}

// The views torn down after the pane's destructor (a source mode detaching,
// a binding read) still reach the strip; it answers with what it last showed
// instead of calling into the half-destroyed pane.
TEST_F(PaneToolbarViewTest, OnceThePaneIsDestroyedTheStripAnswersWithWhatItLastShowed) {
    for (bool source : {false, true}) {
        SCOPED_TRACE(source ? "source" : "rich");
        EditorPaneState& p = pane(source);
        PaneToolbarState* strip = p.toolbar();
        MarkdownSourceMode* mode = p.source();
        const bool shown = strip->shown();
        const QVariantList buttons = strip->shownButtons();
        ASSERT_TRUE(shown);
        ASSERT_EQ(strip->rich(), !source);
        delete view;
        view = nullptr;
        window.reset();
        bool reached = false;
        QObject::connect(&p, &QObject::destroyed, [&] {
            reached = true;
            QSignalSpy changes(strip, &PaneToolbarState::changed);
            Q_EMIT mode->undoChanged();
            EXPECT_EQ(changes.count(), 0);
            EXPECT_EQ(strip->shown(), shown);
            EXPECT_EQ(strip->rich(), !source);
            EXPECT_EQ(strip->shownButtons(), buttons);
            strip->press(QStringLiteral("undo"));
        });
        panes.back().reset();
        panes.pop_back();
        EXPECT_TRUE(reached);
    }
}

}  // namespace pane_toolbar_view_test
