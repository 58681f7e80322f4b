// The editor's menus in a window on the offscreen platform: a right click,
// the Format submenu and its Bold row change the note; typing "/ta" and the
// arrow and Enter keys run the table action; Escape and Space close.
#include "editor_window_fixture.h"

#include "platform/clipboard.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/editor_menus_model.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

#include <QtCore/QDir>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

namespace rich_doc_editor_menus_view_test {

using namespace editor_state_fixture;
using namespace editor_window_fixture;

class RichDocEditorMenusViewTest : public EditorWindowTest {
protected:
    void SetUp() override {
        setInterfaceChinese(qEnvironmentVariableIsSet("TESSIK_MENUS_CHINESE"));
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        RichDocEditorParams p;
        p.initialMarkdown = QStringLiteral("Hello world\n\nsecond line");
        p.insertMenuActions.table = [this] { tableInserts++; };
        openEditor({1000, 700}, std::move(p));
    }
    void TearDown() override {
        EditorWindowTest::TearDown();
        setInterfaceChinese(false);
    }
    QString idOfText(const QString& prefix) const {
        for (const auto& n : editor->state()->document()->nodes()) {
            if (const auto* t = asText(n); t && t->text().text().startsWith(prefix)) return n->id();
        }
        return {};
    }
    bool shown(const QString& name) const {
        QQuickItem* item = menuPart(name);
        return item && item->isVisible();
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_TRUE(item);
        // Panels slide in on the wall clock: click where the item comes to rest, as a user would.
        // Rows are placed by their column in the window's next frame, which a
        // loaded machine draws late: until then they all sit at its top.
        const auto placed = [this] {
            if (QQuickTest::qIsPolishScheduled(&window)) ASSERT_TRUE(QQuickTest::qWaitForPolish(&window, 8000));
        };
        placed();
        QPointF last = item->mapToScene(QPointF());
        for (int stable = 0, waited = 0; stable < 3 && waited < 1000; waited += 16) {
            QTest::qWait(16);
            placed();
            const QPointF now = item->mapToScene(QPointF());
            stable = now == last ? stable + 1 : 0;
            last = now;
        }
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, button, Qt::NoModifier, centre.toPoint());
        frames();
    }
    void key(int k, const QString& text = {}) {
        QTest::keyClick(&window, Qt::Key(k), Qt::NoModifier);
        Q_UNUSED(text)
        frames();
    }
    void typeText(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(&window, c.toLatin1());
            frames();
        }
    }
    // Keeps a picture when TESSIK_SAVE_GRABS names a folder.
    void grab(const QString& name) {
        const QString folder = qEnvironmentVariable("TESSIK_SAVE_GRABS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        window.grabWindow().save(folder + QLatin1Char('/') + name + (interfaceIsChinese() ? "_zh.png" : "_en.png"));
    }

    int tableInserts = 0;
};

TEST_F(RichDocEditorMenusViewTest, RightClickFormatBoldChangesTheNote) {
    RichDocEditorState* s = editor->state();
    const QString id = idOfText(QStringLiteral("Hello"));
    ASSERT_FALSE(id.isEmpty());
    s->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text(id, 0), DocumentPosition::text(id, 5)}));
    frames();
    const auto r = s->viewPorts().layoutPort()->rectForPosition(DocumentPosition::text(id, 2));
    ASSERT_TRUE(r);
    const auto box = s->viewPorts().layoutPort()->editorGlobalRect();
    ASSERT_TRUE(box);
    const QPoint inWindow = window.mapFromGlobal((box->topLeft() + r->center()).toPoint());
    QTest::mouseClick(&window, Qt::RightButton, Qt::NoModifier, inWindow);
    frames();
    ASSERT_TRUE(shown("contextMenu"));
    EXPECT_TRUE(menuPart("contextRow_cut")) << "rows are drawn";
    click(menuPart("contextRow_format"));
    ASSERT_TRUE(shown("contextSubmenu"));
    grab("context_menu_format");
    click(menuPart("submenuRow_bold"));
    timers->advance(0ms);
    frames();
    const auto& text = asText(s->document()->nodeById(id))->text();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(text.hasAttributionIdAt(i, QStringLiteral("bold"))) << i;
    EXPECT_FALSE(text.hasAttributionIdAt(6, QStringLiteral("bold")));
    EXPECT_FALSE(shown("contextMenu"));
}

TEST_F(RichDocEditorMenusViewTest, SlashTaDownEnterRunsTheTableActionAndEscapeSpaceClose) {
    RichDocEditorState* s = editor->state();
    const QString id = idOfText(QStringLiteral("second"));
    ASSERT_FALSE(id.isEmpty());
    // An empty paragraph after the second line.
    s->editor()->execute(request<InsertNodeAfterRequest>(id, std::make_shared<ParagraphNode>("slash", AttributedText())));
    s->editor()->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text("slash", 0))));
    frames();
    typeText(QStringLiteral("/"));
    ASSERT_TRUE(shown("slashMenu"));
    EXPECT_TRUE(menuPart("slashRow_table"));
    EXPECT_FALSE(menuPart("slashRow_decoration")) << "a block without an action is not offered";
    grab("slash_menu");
    typeText(QStringLiteral("ta"));
    EXPECT_EQ(s->slashMenu().slashMenu_.query, QStringLiteral("ta"));
    // Only "Table" has an action here.
    const int tableRow = int(s->layers().filterInsertMenuItems(QStringLiteral("ta")).indexOf(QStringLiteral("table")));
    ASSERT_GE(tableRow, 0);
    for (int i = 0; i < tableRow; ++i) key(Qt::Key_Down);
    EXPECT_EQ(s->slashMenu().slashMenu_.highlighted, tableRow);
    key(Qt::Key_Return);
    EXPECT_EQ(tableInserts, 1);
    EXPECT_FALSE(shown("slashMenu"));
    EXPECT_EQ(asText(s->document()->nodeById("slash"))->text().text(), QString());

    typeText(QStringLiteral("/"));
    ASSERT_TRUE(shown("slashMenu"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(shown("slashMenu"));
    key(Qt::Key_Backspace);
    typeText(QStringLiteral("/"));
    ASSERT_TRUE(shown("slashMenu"));
    typeText(QStringLiteral(" "));
    EXPECT_FALSE(shown("slashMenu"));
    EXPECT_EQ(asText(s->document()->nodeById("slash"))->text().text(), QStringLiteral("/ "));
    EXPECT_EQ(tableInserts, 1);
}

TEST_F(RichDocEditorMenusViewTest, ExpandedToolbarWithTheHighlightPanel) {
    RichDocEditorState* s = editor->state();
    const QString id = idOfText(QStringLiteral("second"));
    s->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text(id, 0), DocumentPosition::text(id, 6)}));
    s->selectionReport().computeAndReportSelectionRect();
    frames();
    ASSERT_TRUE(shown("selectionToolbar"));
    click(menuPart("toolbarButton_more"));
    click(menuPart("toolbarButton_highlight"));
    ASSERT_TRUE(menuPart("swatch_highlight:FFD54F"));
    grab("toolbar_highlight");
    click(menuPart("swatch_highlight:FFD54F"));
    EXPECT_EQ(s->formatting().recentHighlightColors_, QStringList{QStringLiteral("FFD54F")});
    EXPECT_TRUE(asText(s->document()->nodeById(id))->text().hasAttributionIdAt(0, QStringLiteral("highlight")));
}

// The toolbar's painter locks on two presses the input system made within
// 400 ms, however late a busy editor handles them, and not on two it made
// further apart, however soon; a press on the toolbar leaves the text alone.
TEST_F(RichDocEditorMenusViewTest, ThePaintersDoubleTapIsTimedByThePressesOwnTimes) {
    RichDocEditorState* s = editor->state();
    const QString id = idOfText(QStringLiteral("second"));
    const DocumentSelection selected{DocumentPosition::text(id, 0), DocumentPosition::text(id, 6)};
    const struct {
        const char* name;
        ulong apartMs;          // between the presses, as the input system stamped them
        qint64 handledApartMs;  // between the editor handling them
        bool locks;
    } cases[] = {
        {"quick presses handled late", 150, 1500, true},
        {"slow presses handled at once", 1000, 0, false},
    };
    ulong t = 500'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s->formatPainter().disarmFormatPainter();
        timers->advance(std::chrono::seconds(5));
        s->editor()->execute(request<ChangeSelectionRequest>(selected));
        s->selectionReport().computeAndReportSelectionRect();
        frames();
        ASSERT_TRUE(shown("selectionToolbar"));
        // Where the button stands now: the toolbar is laid out again after a tap.
        const auto tap = [&](ulong timestamp) {
            if (QQuickTest::qIsPolishScheduled(&window)) ASSERT_TRUE(QQuickTest::qWaitForPolish(&window, 8000));
            QQuickItem* button = menuPart("toolbarButton_painter");
            ASSERT_TRUE(button);
            const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
                QMouseEvent e(type, at, window.mapToGlobal(at), Qt::LeftButton, held, {});
                e.setTimestamp(timestamp);
                QCoreApplication::sendEvent(&window, &e);
            }
            frames();
        };
        tap(t);
        ASSERT_TRUE(s->formatPainter().isFormatPainterArmed());
        timers->advance(std::chrono::milliseconds(c.handledApartMs));
        tap(t + c.apartMs);
        EXPECT_EQ(s->formatPainter().isFormatPainterArmed(), c.locks);
        EXPECT_EQ(s->formatPainter().isFormatPainterLocked(), c.locks);
        EXPECT_EQ(*s->editor()->composer().selection(), selected);
        t += 10'000;
    }
}

}  // namespace rich_doc_editor_menus_view_test
