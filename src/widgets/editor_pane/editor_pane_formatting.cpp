#include "widgets/editor_pane/editor_pane_formatting.h"

#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_links.h"
#include "widgets/editor_pane/markdown_source_mode.h"

#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtGui/QKeyEvent>

#include <algorithm>

EditorPaneFormatting::EditorPaneFormatting(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("formatting")) {
    using O = PaneOperation;
    const std::pair<O, void (EditorPaneFormatting::*)()> own[] = {
        {O::undo, &EditorPaneFormatting::undo},
        {O::redo, &EditorPaneFormatting::redo},
        {O::toggleHighlight, &EditorPaneFormatting::toggleHighlight},
        {O::toggleTextColor, &EditorPaneFormatting::toggleTextColor},
        {O::indent, &EditorPaneFormatting::indent},
        {O::outdent, &EditorPaneFormatting::outdent},
        {O::moveBlockUp, &EditorPaneFormatting::moveBlockUp},
        {O::moveBlockDown, &EditorPaneFormatting::moveBlockDown},
        {O::insertLink, &EditorPaneFormatting::insertLink},
        {O::insertMathInline, &EditorPaneFormatting::insertMathInline},
        {O::insertMathBlock, &EditorPaneFormatting::insertMathBlock},
        {O::insertDiagram, &EditorPaneFormatting::insertDiagramBlock},
        {O::insertCanvas, &EditorPaneFormatting::insertCanvasBlock},
        {O::insertInkCanvas, &EditorPaneFormatting::insertInkCanvasBlock},
        {O::insertHorizontalRule, &EditorPaneFormatting::insertHorizontalRule},
        {O::insertCollapsible, &EditorPaneFormatting::insertCollapsible},
        {O::increaseFontSize, &EditorPaneFormatting::increaseFontSize},
        {O::decreaseFontSize, &EditorPaneFormatting::decreaseFontSize},
        {O::resetFontSize, &EditorPaneFormatting::resetFontSize},
        {O::clearFormatting, &EditorPaneFormatting::clearFormatting},
    };
    for (const auto& [operation, run] : own) pane.registerOperation(operation, [this, run = run] { (this->*run)(); });
}

void EditorPaneFormatting::insertCanvasBlock() { pane().inRichMode([](WysController& c) { c.insertCanvasBlock(); }); }
void EditorPaneFormatting::insertInkCanvasBlock() { pane().inRichMode([](WysController& c) { c.insertInkCanvasBlock(); }); }
void EditorPaneFormatting::insertDiagramBlock() { pane().inRichMode([](WysController& c) { c.insertDiagramBlock(); }); }
void EditorPaneFormatting::insertCollapsible() { pane().inRichMode([](WysController& c) { c.insertFoldMarker(); }); }
void EditorPaneFormatting::insertHorizontalRule() { pane().inRichMode([](WysController& c) { c.insertHrBlock(); }); }
void EditorPaneFormatting::insertLink() { pane().part<EditorPaneLinks>()->insertLinkUniversal(); }
void EditorPaneFormatting::insertMathBlock() { pane().inRichMode([](WysController& c) { c.insertMathBlock(QString()); }); }
void EditorPaneFormatting::insertMathInline() { pane().inRichMode([](WysController& c) { c.insertMathInline(QString()); }); }
void EditorPaneFormatting::clearFormatting() { pane().inRichMode([](WysController& c) { c.clearInlineFormatting(); }); }
void EditorPaneFormatting::moveBlockUp() { pane().inRichMode([](WysController& c) { c.moveBlockUp(); }); }
void EditorPaneFormatting::moveBlockDown() { pane().inRichMode([](WysController& c) { c.moveBlockDown(); }); }
// Without an editor (another mode) the controller does nothing.
void EditorPaneFormatting::toggleTextColor() { pane().controller()->toggleTextColorLastUsed(); }
void EditorPaneFormatting::toggleHighlight() { pane().controller()->toggleHighlightLastUsed(); }
void EditorPaneFormatting::undo() { pane().inRichMode([](WysController& c) { c.undo(); }); }
void EditorPaneFormatting::redo() { pane().inRichMode([](WysController& c) { c.redo(); }); }

void EditorPaneFormatting::dispatchFormat(const QString& format) {
    using Command = void (WysController::*)();
    static const QHash<QString, Command> commands{
        {QStringLiteral("bold"), &WysController::bold},       {QStringLiteral("italic"), &WysController::italic},
        {QStringLiteral("underline"), &WysController::underline}, {QStringLiteral("strike"), &WysController::strike},
        {QStringLiteral("code"), &WysController::codeInline}, {QStringLiteral("sup"), &WysController::superscript},
        {QStringLiteral("sub"), &WysController::subscript},   {QStringLiteral("quote"), &WysController::quote},
        {QStringLiteral("bullet"), &WysController::bullet},   {QStringLiteral("ordered"), &WysController::ordered},
        {QStringLiteral("task"), &WysController::task},       {QStringLiteral("fence"), &WysController::fenceCode},
    };
    if (!pane().isWysiwyg()) {
        pane().source()->dispatchFormat(format);
        return;
    }
    const auto it = commands.constFind(format);
    if (it == commands.cend()) return;
    pane().focusEditor();
    pane().inRichMode([command = *it](WysController& c) { (c.*command)(); });
}

void EditorPaneFormatting::setHeading(int level) {
    if (!pane().isWysiwyg()) {
        pane().source()->setHeading(level);
        return;
    }
    pane().inRichMode([level](WysController& c) { c.heading(level); });
}

void EditorPaneFormatting::formatPainterPress(qint64 pressedAtMs) { pane().source()->painterPress(pressedAtMs); }

void EditorPaneFormatting::indent() { sendKeyToEditor(Qt::Key_Tab, Qt::NoModifier); }
// Qt reports Shift+Tab as Backtab.
void EditorPaneFormatting::outdent() { sendKeyToEditor(Qt::Key_Backtab, Qt::ShiftModifier); }

void EditorPaneFormatting::sendKeyToEditor(int key, Qt::KeyboardModifiers modifiers) {
    RichDocEditor* item = pane().editorItem();
    if (!pane().isWysiwyg() || !item || !item->surface()) return;
    pane().focusEditor();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(item->surface(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(item->surface(), &release);
}

void EditorPaneFormatting::increaseFontSize() {
    const EditorPaneArgs& a = pane().args();
    if (a.onEditorFontSizeChanged) a.onEditorFontSizeChanged(std::min(a.settings.editorFontSize + 2, 64.0));
}
void EditorPaneFormatting::decreaseFontSize() {
    const EditorPaneArgs& a = pane().args();
    if (a.onEditorFontSizeChanged) a.onEditorFontSizeChanged(std::max(a.settings.editorFontSize - 2, 10.0));
}
void EditorPaneFormatting::resetFontSize() {
    const EditorPaneArgs& a = pane().args();
    if (a.onEditorFontSizeChanged) a.onEditorFontSizeChanged(16);
}
