#pragma once
// The formatting commands of the pane: marks, headings, lists and blocks put
// in at the caret, indenting, moving blocks, the editor's undo, the format
// painter and the editor font's size. The rich ones do nothing in source
// mode; marks and headings go to the source field there.
#include "widgets/editor_pane/editor_pane_part.h"

#include <QtCore/QString>

class EditorPaneFormatting : public EditorPanePart {
    Q_OBJECT

public:
    explicit EditorPaneFormatting(EditorPaneContext& pane);

    // ---- Rich mode only (a pane without an editor ignores them) -------------
    Q_INVOKABLE void insertCanvasBlock();
    Q_INVOKABLE void insertInkCanvasBlock();
    Q_INVOKABLE void insertDiagramBlock();
    Q_INVOKABLE void insertCollapsible();
    Q_INVOKABLE void insertHorizontalRule();
    Q_INVOKABLE void insertLink();
    Q_INVOKABLE void insertMathBlock();
    Q_INVOKABLE void insertMathInline();
    Q_INVOKABLE void clearFormatting();
    Q_INVOKABLE void moveBlockUp();
    Q_INVOKABLE void moveBlockDown();
    Q_INVOKABLE void toggleTextColor();
    Q_INVOKABLE void toggleHighlight();
    // The editor's own history: page ink and decorations are not consulted here.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // What Tab and Shift+Tab do in the editor at the caret.
    void indent();
    void outdent();

    // ---- Either mode ---------------------------------------------------------
    // Focuses the editor and applies "bold", "italic", "underline", "strike",
    // "code", "sup", "sub", "quote", "bullet", "ordered", "task" or "fence";
    // any other name does nothing.
    void dispatchFormat(const QString& format);
    void setHeading(int level);
    // The toolbar's painter press, at its input time (0 for none).
    Q_INVOKABLE void formatPainterPress(qint64 pressedAtMs = 0);
    // The editor font of the application: 2 larger (up to 64), 2 smaller
    // (down to 10), back to 16.
    void increaseFontSize();
    void decreaseFontSize();
    void resetFontSize();

private:
    void sendKeyToEditor(int key, Qt::KeyboardModifiers modifiers);
};
