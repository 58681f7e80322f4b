// The pointer layers in a window on the offscreen platform with a driven
// clock: a resting pointer over a wiki link and the cards drawn for it, the
// pointer shape, a Control click, Control + wheel and pinch zoom, right
// clicks, and the LaTeX panel's pin, drag and zoom.
#include "editor_window_fixture.h"

#include "platform/url_launcher.h"
#include "support/late_pointer.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/latex_preview_panel.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

#include <QtCore/QDir>
#include <QtGui/QPointingDevice>
#include <QtTest/QTest>

namespace rich_doc_editor_pointer_view_test {

using namespace editor_state_fixture;
using namespace editor_window_fixture;

class PointerViewTest : public EditorWindowTest {
protected:
    void SetUp() override {
        setInterfaceChinese(false);
        auto launcher = std::make_unique<MemoryUrlLauncher>();
        urls = launcher.get();
        UrlLauncher::setInstance(std::move(launcher));
        RichDocEditorParams p;
        p.initialMarkdown = QStringLiteral("Read [[Alpha]] first\n\nvisit [site](https://example.com) now");
        p.queryNoteContentForPreview = [](QString) -> QCoro::Task<std::optional<QString>> { co_return QString("body"); };
        p.onPageZoomStep = [this](double d) { zoomSteps << d; };
        p.onPagePinchUpdate = [this](double s) { pinches << s; };
        p.onLinkClick = [this](const QString& t) { wikiClicks << t; };
        openEditor({1000, 700}, std::move(p));
        // The pointer starts over no text: a move to where an earlier test
        // left it is no move at all, and its hover never comes.
        QTest::mouseMove(&window, QPoint(1, 1));
    }
    void TearDown() override {
        EditorWindowTest::TearDown();
        UrlLauncher::setInstance(std::make_unique<MemoryUrlLauncher>());
    }
    // Window point over character `offset` of the paragraph starting with `prefix`.
    QPoint over(const QString& prefix, int offset) {
        RichDocEditorState* s = editor->state();
        for (const auto& n : s->document()->nodes()) {
            const auto* t = asText(n);
            if (!t || !t->text().text().startsWith(prefix)) continue;
            const auto r = s->viewPorts().layoutPort()->rectForPosition(DocumentPosition::text(n->id(), offset));
            const auto box = s->viewPorts().layoutPort()->editorGlobalRect();
            if (!r || !box) break;
            return window.mapFromGlobal((box->topLeft() + QPointF(r->left() + 3, r->center().y())).toPoint());
        }
        ADD_FAILURE() << "no paragraph " << prefix.toStdString();
        return {};
    }
    void wheel(const QPoint& at, int angleY, Qt::KeyboardModifiers mods = {}) {
        QWheelEvent e(at, window.mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &e);
        frames();
    }
    void gesture(Qt::NativeGestureType type, const QPoint& at, double value) {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at, window.mapToGlobal(at), value,
                              QPointF(), 0);
        QCoreApplication::sendEvent(&window, &e);
    }
    // Keeps a picture when TESSIK_SAVE_GRABS names a folder.
    void grab(const QString& name) {
        const QString folder = qEnvironmentVariable("TESSIK_SAVE_GRABS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        window.grabWindow().save(folder + QLatin1Char('/') + name + ".png");
    }
    // A drawn piece of the menus overlay, only while it shows.
    QQuickItem* shown(const QString& name) const {
        QQuickItem* item = menuPart(name);
        return item && item->isVisible() ? item : nullptr;
    }

    // The first paragraph made `before`, a formula "x", then `after`; the
    // editor's formula dialog then only records the LaTeX it opens with.
    void formulaBetween(const QString& before, const QString& after) {
        RichDocEditorState* s = editor->state();
        const QString id = s->document()->nodeAt(0)->id();
        AttributedText text(before);
        text.insertPlaceholder(before.size(), std::make_shared<InlineMathPlaceholder>(QStringLiteral("x")));
        text.insert(before.size() + 1, after);
        s->editor()->execute(request<ReplaceNodeRequest>(id, std::make_shared<ParagraphNode>(id, text)));
        frames();
        s->math().mathEditDialogPresenter = [this](QString latex, bool) -> QCoro::Task<std::optional<EditorMath::MathEditResult>> {
            openedFormulas << latex;
            co_return std::nullopt;
        };
    }
    // A pointer event at `at` stamped with the input system's `timestamp`.
    void sendStamped(QEvent::Type type, const QPoint& at, ulong timestamp) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, window.mapToGlobal(at), Qt::LeftButton, held, {});
        e.setTimestamp(timestamp);
        QCoreApplication::sendEvent(&window, &e);
    }

    // A press and its release at `at`, both stamped `timestamp`, then the frames.
    void click(const QPoint& at, ulong timestamp) {
        sendStamped(QEvent::MouseButtonPress, at, timestamp);
        sendStamped(QEvent::MouseButtonRelease, at, timestamp);
        frames();
    }

    MemoryUrlLauncher* urls = nullptr;
    QList<double> zoomSteps;
    QList<double> pinches;
    QStringList wikiClicks;
    QStringList openedFormulas;
};

// A second click beside an inline formula opens it when the input system
// made the two clicks within 400 ms, however late the editor handles them,
// and not when it made them further apart, however soon.
TEST_F(PointerViewTest, TheSecondClickOnAFormulaIsTimedByTheClicksOwnTimes) {
    RichDocEditorState* s = editor->state();
    const QString id = s->document()->nodeAt(0)->id();
    formulaBetween(QStringLiteral("ab"), QStringLiteral("cd"));
    QStringList& opened = openedFormulas;
    const struct {
        const char* name;
        ulong apartMs;                          // between the clicks, as the input system stamped them
        std::chrono::milliseconds handledApart;  // between the editor handling them
        bool opens;
    } cases[] = {
        {"quick clicks handled late", 150, 1500ms, true},
        {"slow clicks handled at once", 1000, 0ms, false},
    };
    ulong t = 500'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        timers->advance(2s);
        const qsizetype before = opened.size();
        click(over(QStringLiteral("visit"), 0), t);
        // Just after the formula, then just before it.
        click(over(QStringLiteral("ab"), 3), t + 5000);
        ASSERT_EQ(*s->editor()->composer().selection(), DocumentSelection::collapsed(DocumentPosition::text(id, 3)));
        timers->advance(c.handledApart);
        click(over(QStringLiteral("ab"), 2), t + 5000 + c.apartMs);
        ASSERT_EQ(*s->editor()->composer().selection(), DocumentSelection::collapsed(DocumentPosition::text(id, 2)));
        frames();
        EXPECT_EQ(opened.size() - before, c.opens ? 1 : 0);
        t += 20'000;
    }
    EXPECT_EQ(opened.value(0), QStringLiteral("x"));
}

// Clicks soon after a key are not taken for clicks on a formula: soon by the
// input system's times of the key and the clicks, however late the editor
// handles them.
TEST_F(PointerViewTest, ClicksSoonAfterAKeyAreTimedByTheEventsOwnTimes) {
    formulaBetween(QStringLiteral("ab"), QStringLiteral("cd"));
    QStringList& opened = openedFormulas;
    const struct {
        const char* name;
        ulong afterKeyMs;                       // from the key to the first click, as stamped
        std::chrono::milliseconds handledApart;  // between the editor handling the key and the clicks
        bool opens;
    } cases[] = {
        {"clicks a second after the key, handled with it", 1000, 0ms, true},
        {"clicks just after the key, handled late", 50, 1500ms, false},
    };
    ulong t = 1'500'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        timers->advance(2s);
        click(over(QStringLiteral("visit"), 0), t);
        const qsizetype before = opened.size();
        // Shift moves nothing; it is a key press all the same.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Shift, Qt::NoModifier);
            key.setTimestamp(t + 5000);
            QCoreApplication::sendEvent(&window, &key);
        }
        timers->advance(c.handledApart);
        // Just after the formula, then just before it, 150 ms apart.
        click(over(QStringLiteral("ab"), 3), t + 5000 + c.afterKeyMs);
        click(over(QStringLiteral("ab"), 2), t + 5150 + c.afterKeyMs);
        frames();
        EXPECT_EQ(opened.size() - before, c.opens ? 1 : 0);
        t += 20'000;
    }
}

// Clicks soon after the formula dialog closes are not taken for clicks on a
// formula: soon by the input system's times of what closed it and of the
// clicks, however late the editor handles them.
TEST_F(PointerViewTest, ClicksSoonAfterTheFormulaDialogClosesAreTimedByTheEventsOwnTimes) {
    formulaBetween(QStringLiteral("ab"), QStringLiteral("cd"));
    QStringList& opened = openedFormulas;
    // The dialog closes at once, by a key stamped `closedAt`, as the real one
    // tells it.
    ulong closedAt = 0;
    EditorMath& math = editor->state()->math();
    math.mathEditDialogPresenter = [&](QString latex, bool) -> QCoro::Task<std::optional<EditorMath::MathEditResult>> {
        opened << latex;
        math.mathDialogClosedByInput(qint64(closedAt));
        co_return std::nullopt;
    };
    // Just after the formula, then just before it, 150 ms apart.
    const auto doubleClick = [&](ulong timestamp) {
        click(over(QStringLiteral("ab"), 3), timestamp);
        click(over(QStringLiteral("ab"), 2), timestamp + 150);
    };
    const struct {
        const char* name;
        ulong afterCloseMs;                     // from the closing key to the double click, as stamped
        std::chrono::milliseconds handledApart;  // between the editor handling the two
        bool opens;
    } cases[] = {
        {"a double click a second after the close, handled with it", 1000, 0ms, true},
        {"a double click just after the close, handled late", 100, 1500ms, false},
    };
    ulong t = 2'500'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        timers->advance(2s);
        click(over(QStringLiteral("visit"), 0), t);
        closedAt = t + 6000;
        const qsizetype first = opened.size();
        doubleClick(t + 5000);
        const qsizetype before = opened.size();
        ASSERT_EQ(before, first + 1);
        timers->advance(c.handledApart);
        doubleClick(closedAt + c.afterCloseMs);
        EXPECT_EQ(opened.size() - before, c.opens ? 1 : 0);
        t += 20'000;
    }
}

// Both clicks of a double click on a formula with spaces around it put the
// caret on the same spot, so the second moves no selection; it opens the
// formula all the same. Two such clicks a second apart do not.
TEST_F(PointerViewTest, ADoubleClickOnTheSameSpotBesideAFormulaOpensIt) {
    RichDocEditorState* s = editor->state();
    formulaBetween(QStringLiteral("ab "), QStringLiteral(" cd"));
    QStringList& opened = openedFormulas;
    const QPoint at = over(QStringLiteral("ab"), 3);
    const auto send = [&](QEvent::Type type, ulong timestamp) { sendStamped(type, at, timestamp); };
    const struct {
        const char* name;
        ulong apartMs;
        bool asDoubleClick;
        bool opens;
    } cases[] = {
        {"a double click", 120, true, true},
        {"two clicks a second apart", 1000, false, false},
    };
    ulong t = 900'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        timers->advance(2s);
        // Away from the formula first, so that each case starts with no click recorded.
        const QPoint away = over(QStringLiteral("visit"), 0);
        sendStamped(QEvent::MouseButtonPress, away, t);
        sendStamped(QEvent::MouseButtonRelease, away, t);
        frames();
        const qsizetype before = opened.size();
        send(QEvent::MouseButtonPress, t + 5000);
        send(QEvent::MouseButtonRelease, t + 5050);
        frames();
        const auto first = *s->editor()->composer().selection();
        ASSERT_TRUE(first.isCollapsed());
        send(QEvent::MouseButtonPress, t + 5000 + c.apartMs);
        if (c.asDoubleClick) send(QEvent::MouseButtonDblClick, t + 5000 + c.apartMs);
        send(QEvent::MouseButtonRelease, t + 5050 + c.apartMs);
        frames();
        EXPECT_EQ(opened.size() - before, c.opens ? 1 : 0);
        t += 20'000;
    }
    EXPECT_EQ(opened.value(0), QStringLiteral("x"));
}

TEST_F(PointerViewTest, RestingOnAWikiLinkShowsItsPreviewAt600Ms) {
    RichDocEditorState* s = editor->state();
    QTest::mouseMove(&window, over("Read", 8));
    frames();
    timers->advance(599ms);
    EXPECT_FALSE(s->links().linkCard());
    timers->advance(1ms);
    ASSERT_TRUE(s->links().linkCard());
    EXPECT_EQ(s->links().linkCard()->target, "Alpha");
    EXPECT_EQ(s->links().linkCard()->content, "body");
    // Off the link: gone; onto the web link: its tooltip after 350 ms.
    QTest::mouseMove(&window, over("Read", 1));
    EXPECT_FALSE(s->links().linkCard());
    QTest::mouseMove(&window, over("visit", 8));
    timers->advance(350ms);
    ASSERT_TRUE(s->links().linkCard());
    EXPECT_FALSE(s->links().linkCard()->preview);

    // The pointer leaving the window leaves every link: the card goes, and
    // one still waiting for its delay never shows.
    const auto leaveWindow = [&] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&window, &leave);
        frames();
    };
    leaveWindow();
    EXPECT_FALSE(s->links().linkCard());
    QTest::mouseMove(&window, over("Read", 8));
    frames();
    timers->advance(300ms);
    leaveWindow();
    timers->advance(600ms);
    EXPECT_FALSE(s->links().linkCard());
}

TEST_F(PointerViewTest, HoverCardsAreDrawnNearThePointerAndGoWithIt) {
    RichDocEditorState* s = editor->state();
    const QPoint web = over("visit", 8);
    // From elsewhere: a move to where the pointer already is (the last
    // test's end) is no move at all.
    QTest::mouseMove(&window, over("visit", 1));
    QTest::mouseMove(&window, web);
    frames();
    timers->advance(349ms);
    frames();
    EXPECT_FALSE(shown("linkCard"));
    timers->advance(1ms);
    frames();
    ASSERT_TRUE(s->links().linkCard());
    ASSERT_TRUE(editor->menusOverlay()) << "the card makes the overlay";
    QQuickItem* card = shown("linkCard");
    ASSERT_TRUE(card);
    ASSERT_TRUE(shown("linkTooltip"));
    EXPECT_FALSE(shown("linkPreview"));
    EXPECT_EQ(shown("linkTooltipLabel")->property("text").toString(), "Link: site\nURL: https://example.com");
    // Right of and below the pointer, inside the window.
    const QPointF topLeft = card->mapToScene(QPointF(0, 0));
    EXPECT_DOUBLE_EQ(topLeft.x(), web.x() + 12);
    EXPECT_DOUBLE_EQ(topLeft.y(), web.y() + 18);
    EXPECT_LE(card->width(), 380);
    grab("link_tooltip");

    // Off the link: gone at once.
    QTest::mouseMove(&window, over("visit", 1));
    frames();
    EXPECT_FALSE(shown("linkCard"));

    // A wiki link: the note's preview after 600 ms; Escape closes it.
    QTest::mouseMove(&window, over("Read", 8));
    frames();
    timers->advance(600ms);
    frames();
    ASSERT_TRUE(shown("linkPreview"));
    EXPECT_FALSE(shown("linkTooltip"));
    EXPECT_EQ(shown("linkPreview")->parentItem()->width(), 320);
    EXPECT_LE(shown("linkCard")->height(), 200);
    EXPECT_EQ(shown("linkPreviewTarget")->property("text").toString(), "Alpha");
    EXPECT_TRUE(shown("linkPreviewContent")->property("text").toString().contains("body"));
    grab("link_preview");
    QTest::keyClick(&window, Qt::Key_Escape);
    frames();
    EXPECT_FALSE(s->links().linkCard());
    EXPECT_FALSE(shown("linkCard"));
    // The scene repeats the hover after frames; a pointer that did not move
    // does not bring the card back.
    const QPointF local = editor->surface()->mapFromScene(QPointF(over("Read", 8)));
    QHoverEvent repeat(QEvent::HoverMove, local, window.mapToGlobal(local), local);
    QCoreApplication::sendEvent(editor->surface(), &repeat);
    timers->advance(1000ms);
    frames();
    EXPECT_FALSE(s->links().linkCard());
    // Moving off and back does.
    QTest::mouseMove(&window, over("Read", 1));
    QTest::mouseMove(&window, over("Read", 8));
    timers->advance(600ms);
    frames();
    EXPECT_TRUE(shown("linkCard"));
}

TEST_F(PointerViewTest, PointerShapeFollowsCommandOverALinkAndControlClickOpens) {
    QTest::mouseMove(&window, over("visit", 8));
    frames();
    EXPECT_EQ(editor->surface()->cursor().shape(), Qt::IBeamCursor);
    // Control held (as the key handler reports it): the hand, on the surface too.
    editor->state()->pointer().onContentHover(window.mapToGlobal(QPointF(over("visit", 8))));
    ASSERT_TRUE(editor->state()->links().isPointerOverLink());
    editor->state()->pointer().setModifierKeys(true, false);
    EXPECT_EQ(editor->state()->pointer().mouseCursor(), Qt::IBeamCursor) << "applied after the frame";
    editor->state()->frames().runPostFrameCallbacks();
    EXPECT_EQ(editor->state()->pointer().mouseCursor(), Qt::PointingHandCursor);
    EXPECT_EQ(editor->surface()->cursor().shape(), Qt::PointingHandCursor);
    editor->state()->pointer().setModifierKeys(false, false);
    editor->state()->frames().runPostFrameCallbacks();
    EXPECT_EQ(editor->surface()->cursor().shape(), Qt::IBeamCursor);

    // Clicks read after the keyboard moved on follow by the keys they carried.
    ASSERT_TRUE(late_pointer::holdKeys(&window, Qt::ControlModifier));
    late_pointer::click(&window, over("visit", 8), Qt::NoModifier);
    frames();
    EXPECT_TRUE(urls->opened().isEmpty()) << "Control went down after the click";
    ASSERT_TRUE(late_pointer::holdKeys(&window, Qt::NoModifier));
    late_pointer::click(&window, over("visit", 8), Qt::ControlModifier);
    late_pointer::click(&window, over("Read", 8), Qt::ControlModifier);
    frames();
    ASSERT_EQ(urls->opened().size(), 1);
    EXPECT_EQ(urls->opened().first(), QUrl("https://example.com"));
    EXPECT_EQ(wikiClicks, QStringList{"Alpha"});
}

TEST_F(PointerViewTest, ControlWheelZoomsWithoutScrollingAndPinchesPassTheThreshold) {
    const QPoint at = over("Read", 2);
    // Steps read after the keyboard moved on zoom by the keys they carried.
    ASSERT_TRUE(late_pointer::holdKeys(&window, Qt::ControlModifier));
    wheel(at, -120);
    EXPECT_TRUE(zoomSteps.isEmpty()) << "Control went down after the step";
    ASSERT_TRUE(late_pointer::holdKeys(&window, Qt::NoModifier));
    const double before = editor->surface()->contentY();
    wheel(at, -120, Qt::ControlModifier);  // wheel down
    wheel(at, 120, Qt::ControlModifier);
    ASSERT_EQ(zoomSteps.size(), 2);
    EXPECT_GE(zoomSteps[0], 0) << "down zooms out";
    EXPECT_LT(zoomSteps[1], 0);
    EXPECT_EQ(editor->surface()->contentY(), before);

    gesture(Qt::BeginNativeGesture, at, 0);
    gesture(Qt::ZoomNativeGesture, at, 0.003);
    EXPECT_TRUE(pinches.isEmpty()) << "under 0.005";
    gesture(Qt::ZoomNativeGesture, at, 0.01);
    gesture(Qt::EndNativeGesture, at, 0);
    ASSERT_EQ(pinches.size(), 1);
    EXPECT_NEAR(pinches[0], 1.003 * 1.01, 1e-9) << "relative to the gesture's start";
}

TEST_F(PointerViewTest, RightClickOnTextOpensTheEditorMenuOnALinkItsOwn) {
    RichDocEditorState* s = editor->state();
    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, over("Read", 8));
    frames();
    ASSERT_TRUE(s->links().linkMenu());
    EXPECT_EQ(s->links().linkMenu()->link, "Alpha");
    EXPECT_FALSE(s->menus().contextMenu());
    s->links().closeLinkMenu();
    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, over("Read", 1));
    frames();
    EXPECT_TRUE(s->menus().contextMenu());
}

TEST_F(PointerViewTest, LatexPanelPinsDragsAndZoomsWithinBounds) {
    RichDocEditorState* s = editor->state();
    // Typed source, not loaded Markdown (which makes inline formulas of it).
    s->editor()->execute(request<InsertNodeAtIndexRequest>(s->document()->nodeCount() - 1,
                                                            para("fx", "formula $x^2$ here")));
    frames();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, over("formula", 10));
    frames();
    ASSERT_TRUE(s->latexPreview().latexPanel());
    EXPECT_EQ(s->latexPreview().latexPanel()->source, "x^2");
    LatexPreviewPanelItem* panel = editor->latexPanelItem();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(editor->latexDismissLayer()) << "unpinned: a tap outside closes";

    const QPoint pin = panel->mapToScene(panel->pinButtonRect().center()).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, pin);
    frames();
    EXPECT_TRUE(s->latexPreview().latexPreviewPinned());
    EXPECT_FALSE(editor->latexDismissLayer());
    panel = editor->latexPanelItem();
    ASSERT_TRUE(panel);
    const QPointF before = panel->position();
    const QPoint grabAt = panel->mapToScene(QPointF(panel->width() / 2, 60)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, grabAt);
    QTest::mouseMove(&window, grabAt + QPoint(-40, 25));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, grabAt + QPoint(-40, 25));
    frames();
    EXPECT_EQ(editor->latexPanelItem()->position(), before + QPointF(-40, 25));

    // Offscreen the keyboard follows the key events sent; under a real X
    // server it is the server's own, which holds nothing: either way the
    // step carries no Control and zooms nothing.
    const bool held = late_pointer::holdKeys(&window, Qt::ControlModifier);
    wheel(grabAt + QPoint(-40, 25), 120);
    EXPECT_DOUBLE_EQ(s->latexPreview().latexPreviewScale(), 1.0) << (held ? "Control went down after the step" : "no Control");
    late_pointer::holdKeys(&window, Qt::NoModifier);
    for (int i = 0; i < 30; ++i) wheel(grabAt + QPoint(-40, 25), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(s->latexPreview().latexPreviewScale(), 4.0);
    grab("latex_preview_pinned_zoomed");

    // The caret leaves every formula: a pinned panel stays.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, over("Read", 1));
    frames();
    EXPECT_TRUE(s->latexPreview().latexPanel());
    const QPoint close = editor->latexPanelItem()->mapToScene(editor->latexPanelItem()->closeButtonRect().center()).toPoint();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, close);
    frames();
    EXPECT_FALSE(s->latexPreview().latexPanel());
    EXPECT_DOUBLE_EQ(s->latexPreview().latexPreviewScale(), 1.0);
}

}  // namespace rich_doc_editor_pointer_view_test
