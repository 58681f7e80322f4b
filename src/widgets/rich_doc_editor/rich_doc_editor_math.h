#pragma once
// Formulas in the rich editor: inserting them at the caret, the math editor
// on a click (the view hands in the presenter), writing edited LaTeX back and
// switching a formula between inline and block. The typeset preview under the
// caret is EditorLatexPreview's.
#include "core/doc_editor/attributed_text.h"
#include "core/doc_editor/document_position.h"
#include "utils/tap_time.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class EditorContext;
struct RichDocEditorParams;

// What formulas need of the editor beyond its context.
class EditorMathHost {
public:
    virtual ~EditorMathHost() = default;
    // An id no node of the document has.
    virtual QString uniqueNodeId() = 0;
    // An undo or redo is putting a snapshot back: its edits take none of their own.
    virtual bool historyRestoring() const = 0;
    virtual bool loading() const = 0;
    virtual std::optional<qint64> lastUserInputAt() const = 0;
    // Runs `fn` from the event loop after `delay`; dropped with the editor.
    virtual void post(std::function<void()> fn, std::chrono::milliseconds delay) = 0;
    virtual void ensureFocus() = 0;
    // The selection toolbar is showing for a reported selection.
    virtual bool selectionReported() const = 0;
    virtual void notifySelectionRect() = 0;
};

class EditorMath : public QObject {
    Q_OBJECT
public:
    EditorMath(EditorContext& context, EditorMathHost& host);
    ~EditorMath() override;

    struct MathEditResult {
        bool isBlock = false;
        QString latex;
    };
    using Presenter = std::function<QCoro::Task<std::optional<MathEditResult>>(QString latex, bool isBlock)>;
    // The math editor over the editor; none when cancelled or nothing can
    // show it. The view sets the presenter.
    QCoro::Task<std::optional<MathEditResult>> showMathEditDialog(QString latex, bool isBlock);
    Presenter mathEditDialogPresenter;
    // The presenter tells the input time of the key or click that closed the
    // math editor (0 when none) before its result comes back.
    void mathDialogClosedByInput(qint64 inputMs) { closingInputMs_ = inputMs; }
    // Paper and ink the math editor is shown in.
    const RichDocEditorParams& params() const;

    // The toolbar's formula: inserted at the caret, then opened in the math
    // editor 100 ms later.
    void insertLatexFromToolbar(const QString& latex, bool isBlock);
    void insertMathInlineAtCaret(const QString& latex);
    void insertMathBlockNodeAtCaret(const QString& latex);
    void insertBlockMathAtIndex(int index, const QString& latex);

    // Selection listener: a second click beside an inline formula within
    // 400 ms opens it; 400 ms by the clicks' input times, as
    // `pointerTimeInHand` gives them (none: by the clock).
    void checkInlineMathPlaceholderClick();
    // The input time of the pointer event whose selection change is being
    // heard, if any. The view sets it.
    std::function<std::optional<qint64>()> pointerTimeInHand;
    // A key press reached the editor, made at the input system's `inputMs`
    // (0: a press made up without a time). A click soon after a key is not
    // one on a formula: soon by the two events' times when both have one.
    void keyPressed(qint64 inputMs);
    QCoro::Task<> onInlineMathPlaceholderTap(std::shared_ptr<const docedit::InlineMathPlaceholder> placeholder);
    QCoro::Task<> onInlineMathTap(int offset, QString latex, QString nodeId);
    QCoro::Task<> onBlockMathTap(QString latex, QString nodeId);
    // The context menu's formula entry: an empty formula in the math editor,
    // inserted at the caret as the kind chosen there.
    QCoro::Task<> openFormulaEditorFromMenu();

    void replaceInlineMathPlaceholderContent(int offset, const QString& latex, const QString& nodeId);
    void convertInlinePlaceholderToBlock(int offset, const QString& latex, const QString& nodeId);
    void replaceInlineMathContent(int offset, const QString& latex, const QString& nodeId);
    void convertInlineMathToBlock(int offset, const QString& latex, const QString& nodeId);
    void replaceBlockMathContent(const QString& latex, const QString& nodeId);
    void convertBlockMathToInline(const QString& latex, const QString& nodeId);

    // The caret stands between two U+2066 markers or right after the closing one.
    bool isCaretInsideMathSpan() const;
    // A line holding "$$" and white space only.
    static const QRegularExpression& latexFenceRe();

    bool mathDialogOpen_ = false;
    qint64 mathDialogClosedAtMs_ = 0;
    std::optional<TapTime> mathDialogClosedAt_;
    qint64 closingInputMs_ = 0;
    std::optional<TapTime> mathClickAt_;
    std::optional<TapTime> lastKeyAt_;
    std::optional<QString> mathClickNodeId_;
    std::optional<int> mathClickOffset_;

private:
    std::optional<docedit::DocumentSelection> currentSelection() const;
    // When the math editor closed, by the clock and by its closing input's
    // time when it had one.
    void dialogClosed();
    // The history, rebuild and draft that end a formula edit.
    void finishFormulaEdit(const QString& tag);
    // A block formula and an empty paragraph for the caret at `index`.
    void insertBlockWithCaretParagraph(int index, const QString& latex, const QString& tag);
    // Once the frame is drawn, the caret at `offset` of the node, if it is still there.
    void placeCaretAfterFrame(const QString& nodeId, int offset);

    EditorContext& context_;
    EditorMathHost& host_;
};
