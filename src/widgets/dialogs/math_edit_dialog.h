#pragma once
// The dialog in which one LaTeX formula is written or edited: an input with
// command completion and a brace rule, a live preview, a switch between
// inline and block, a symbol picker over the catalogue and a matrix
// generator. It closes with the chosen kind and the trimmed text, or with
// nothing when cancelled. The rules live here; the view reports every edit
// and applies what comes back.
#include "core/math/latex_autocomplete.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

struct MathEditDialogResult {
    bool isBlock = false;
    QString latex;
    bool operator==(const MathEditDialogResult&) const = default;
};

struct MathEditDialogOptions {
    QString initialLatex;
    bool isBlock = false;
    // The page the caller sits on: its paper, the ink on it and a faint ink
    // for outlines.
    QColor surfaceColor;
    QColor inkColor;
    QColor borderColor;
    // Told as it closes the input time of the key or click that closed it
    // (0 when none), for the caller to judge later clicks by the same times.
    std::function<void(qint64 inputMs)> closedByInput;
};

class MathEditDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showMathEditDialog")
    Q_PROPERTY(QString latex READ latex NOTIFY changed)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY changed)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY changed)
    Q_PROPERTY(bool isBlock READ isBlock WRITE setBlock NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString previewTex READ previewTex NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString keyHint READ keyHint NOTIFY changed)
    Q_PROPERTY(QVariantList suggestions READ suggestionList NOTIFY suggestionsChanged)
    Q_PROPERTY(int selectedSuggestion READ selectedSuggestion NOTIFY suggestionsChanged)
    Q_PROPERTY(bool symbolsExpanded READ symbolsExpanded WRITE setSymbolsExpanded NOTIFY symbolsChanged)
    Q_PROPERTY(QString symbolQuery READ symbolQuery WRITE setSymbolQuery NOTIFY symbolsChanged)
    Q_PROPERTY(QString selectedCategory READ selectedCategoryId NOTIFY symbolsChanged)
    Q_PROPERTY(QVariantList categoryChips READ categoryChips NOTIFY symbolsChanged)
    Q_PROPERTY(QVariantList symbolRows READ symbolRows NOTIFY symbolsChanged)
    Q_PROPERTY(bool showMatrixGenerator READ showMatrixGenerator WRITE setShowMatrixGenerator NOTIFY matrixChanged)
    Q_PROPERTY(int matrixRows READ matrixRows WRITE setMatrixRows NOTIFY matrixChanged)
    Q_PROPERTY(int matrixCols READ matrixCols WRITE setMatrixCols NOTIFY matrixChanged)
    Q_PROPERTY(QString matrixKind READ matrixKind WRITE setMatrixKind NOTIFY matrixChanged)
    Q_PROPERTY(QString matrixPreviewTex READ matrixPreviewTex NOTIFY matrixChanged)
    Q_PROPERTY(QPointF offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QColor borderColor READ borderColor CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    static constexpr int kMaxSuggestions = 8;
    static constexpr double kWideWidth = 640;
    static constexpr double kInset = 24;
    static const QChar kSlot;  // "·"

    explicit MathEditDialogState(MathEditDialogOptions options, QObject* parent = nullptr);

    // Without zero-width spaces and surrounding white space.
    static QString cleanedLatex(QString latex);
    // The matrix as inserted: r rows of c slots between \begin and \end.
    static QString matrixText(int rows, int cols, const QString& kind);
    // At most 3 × 3 dots, with a \vdots row when the matrix is larger.
    static QString matrixPreview(int rows, int cols, const QString& kind);
    // Where a context menu of `menu` opens at `anchor` on a `screen`: kept 8
    // inside the edges, above the anchor when it would pass the bottom.
    static QPointF contextMenuPosition(QPointF anchor, QSizeF menu, QSizeF screen);

    QString latex() const { return text_; }
    int selectionStart() const { return selStart_; }
    int selectionEnd() const { return selEnd_; }
    bool isBlock() const { return isBlock_; }
    void setBlock(bool block);
    bool canSubmit() const { return !text_.trimmed().isEmpty(); }
    QString previewTex() const { return text_.trimmed(); }
    QString title() const;
    QString keyHint() const;
    QColor surfaceColor() const { return options_.surfaceColor; }
    QColor inkColor() const { return options_.inkColor; }
    QColor borderColor() const { return options_.borderColor; }
    QVariantMap texts() const { return texts_; }
    const std::optional<MathEditDialogResult>& result() const { return result_; }

    // The field's value after any change of text, caret or selection (typing,
    // deleting, pasting, moving). Runs the brace rule and the completion.
    Q_INVOKABLE void edited(const QString& text, int selectionStart, int selectionEnd);
    // The frame after a replacement: a slot waiting to be selected is
    // selected when it is still there.
    Q_INVOKABLE void frameStep();
    bool hasPendingSelection() const { return pendingSelection_.has_value(); }

    const QList<AutocompleteEntry>& suggestions() const { return suggestions_; }
    QVariantList suggestionList() const;
    int selectedSuggestion() const { return selectedSuggestion_; }
    Q_INVOKABLE void acceptSuggestion(int index);

    bool symbolsExpanded() const { return symbolsExpanded_; }
    void setSymbolsExpanded(bool expanded);
    QString symbolQuery() const { return symbolQuery_; }
    void setSymbolQuery(const QString& query);
    QString selectedCategoryId() const { return category_.value_or(QString()); }
    // A chip that is on turns off.
    Q_INVOKABLE void toggleCategory(const QString& id);
    QVariantList categoryChips() const;
    // The search over every row, else the chosen category, else every LaTeX row.
    QStringList symbolIds() const;
    QVariantList symbolRows() const;
    // The row goes in for the selection; the matrix row opens the generator.
    Q_INVOKABLE void insertSymbol(const QString& id);

    bool showMatrixGenerator() const { return showMatrix_; }
    void setShowMatrixGenerator(bool show);
    int matrixRows() const { return matrixRows_; }
    void setMatrixRows(int rows);
    int matrixCols() const { return matrixCols_; }
    void setMatrixCols(int cols);
    QString matrixKind() const { return matrixKind_; }
    void setMatrixKind(const QString& kind);
    QString matrixPreviewTex() const { return matrixPreview(matrixRows_, matrixCols_, matrixKind_); }
    Q_INVOKABLE void insertMatrix();

    // Before the first drag the dialog sits near the right edge of a wide window.
    double anchorRightDx() const;
    QPointF offset() const;
    // A drag of the title bar by screen pixels, kept within 0.45 of the
    // window's width and 0.4 of its height; narrow windows do not move it.
    Q_INVOKABLE void dragBy(double dx, double dy);
    Q_INVOKABLE QPointF menuPosition(double anchorX, double anchorY, double menuWidth, double menuHeight) const;

    // Closes with the present kind and the trimmed text (empty included).
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();
    // Keys before the field sees them; true when the key was used.
    Q_INVOKABLE bool keyPressed(int key, int modifiers, bool autoRepeat = false);
    // A first Escape closes the completion, a second the dialog.
    void escapePressed() override;
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();
    void suggestionsChanged();
    void symbolsChanged();
    void matrixChanged();
    void offsetChanged();
    // The dialog changed the field: the view shows this text and selection.
    void fieldReplaced();
    // The view keeps the keyboard in the field.
    void focusInputRequested();

private:
    void onChanged();
    void updateAutocomplete();
    void clearSuggestions();
    // Replaces [start, end) and puts the caret after the new text (or at
    // `caret`); a slot in it is selected after the next frame when `selectSlot`.
    void replaceRange(int start, int end, const QString& with, bool selectSlot, std::optional<int> caret = {});

    MathEditDialogOptions options_;
    QString text_;
    int selStart_ = 0;
    int selEnd_ = 0;
    bool isBlock_;
    bool suppressAutoBrace_ = false;
    std::optional<int> pendingSelection_;
    QList<AutocompleteEntry> suggestions_;
    int selectedSuggestion_ = 0;
    bool symbolsExpanded_ = true;
    QString symbolQuery_;
    std::optional<QString> category_;
    bool showMatrix_ = false;
    int matrixRows_ = 3;
    int matrixCols_ = 3;
    QString matrixKind_ = QStringLiteral("pmatrix");
    std::optional<QPointF> dragOffset_;
    QVariantMap texts_;
    std::optional<MathEditDialogResult> result_;
};

// Shown modally over a black barrier at 26 %; none when cancelled or when
// there is no window to show it in.
QCoro::Task<std::optional<MathEditDialogResult>> showMathEditDialog(QQuickItem* context, MathEditDialogOptions options);
