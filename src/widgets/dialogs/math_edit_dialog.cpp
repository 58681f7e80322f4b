#include "widgets/dialogs/math_edit_dialog.h"

#include "core/math/latex_symbol_database.h"
#include "utils/color_utils.h"

#include <algorithm>

const QChar MathEditDialogState::kSlot = QChar(0x00B7);

MathEditDialogState::MathEditDialogState(MathEditDialogOptions options, QObject* parent)
    : DialogController(DialogTheme::forPaper(options.surfaceColor, options.inkColor), parent),
      options_(std::move(options)),
      text_(cleanedLatex(options_.initialLatex)),
      isBlock_(options_.isBlock) {
    if (!options_.surfaceColor.isValid()) options_.surfaceColor = theme()->surface();
    if (!options_.inkColor.isValid()) options_.inkColor = theme()->onSurface();
    if (!options_.borderColor.isValid()) {
        options_.borderColor = options_.inkColor;
        options_.borderColor.setAlphaF(0.12f);
    }
    // The field opens with its whole text selected.
    selStart_ = 0;
    selEnd_ = int(text_.size());
    const auto text = [this](const char* key, const char* en, const char* zh) {
        texts_[QString::fromLatin1(key)] = dialogText(en, zh);
    };
    texts_[QStringLiteral("hint")] = QStringLiteral("e.g. \\frac{a}{b}");
    texts_[QStringLiteral("inline")] = QStringLiteral("$…$");
    texts_[QStringLiteral("block")] = QStringLiteral("$$…$$");
    texts_[QStringLiteral("errorPrefix")] = QStringLiteral("Error: ");
    text("cancel", "Cancel", "取消");
    text("ok", "OK", "确定");
    text("placeholder", "Type LaTeX to preview", "输入 LaTeX 公式以预览");
    text("symbols", "Symbols", "符号");
    text("searchHint", "Name, keyword, \\cmd...", "名称、关键词、\\命令...");
    text("noMatch", "No match", "无匹配");
    text("rows", "Rows", "行");
    text("columns", "Columns", "列");
    text("bracketStyle", "Bracket style", "括号样式");
    text("previewError", "Preview error", "预览错误");
    text("insert", "Insert", "插入");
    text("cut", "Cut", "剪切");
    text("copy", "Copy", "复制");
    text("paste", "Paste", "粘贴");
    text("selectAll", "Select All", "全选");
    text("close", "Close", "关闭");
    connect(this, &DialogController::layoutChanged, this, &MathEditDialogState::offsetChanged);
}

QString MathEditDialogState::cleanedLatex(QString latex) {
    latex.remove(QChar(0x200B));
    return latex.trimmed();
}

QString MathEditDialogState::matrixText(int rows, int cols, const QString& kind) {
    rows = std::clamp(rows, 1, 12);
    cols = std::clamp(cols, 1, 12);
    QStringList cells;
    for (int c = 0; c < cols; ++c) cells << QString(kSlot);
    const QString row = cells.join(QStringLiteral(" & "));
    QStringList lines;
    for (int r = 0; r < rows; ++r) lines << row;
    return QStringLiteral("\\begin{") + kind + QStringLiteral("}\n") + lines.join(QStringLiteral(" \\\\\n")) +
           QStringLiteral("\n\\end{") + kind + QLatin1Char('}');
}

QString MathEditDialogState::matrixPreview(int rows, int cols, const QString& kind) {
    rows = std::clamp(rows, 1, 12);
    cols = std::clamp(cols, 1, 12);
    QStringList dots;
    for (int c = 0; c < std::min(cols, 3); ++c) dots << QStringLiteral("\\cdot");
    QStringList lines;
    for (int r = 0; r < std::min(rows, 3); ++r) lines << dots.join(QStringLiteral(" & "));
    QString tex = QStringLiteral("\\begin{") + kind + QStringLiteral("} ") + lines.join(QStringLiteral(" \\\\ "));
    if (rows > 3 || cols > 3) tex += QStringLiteral(" \\\\ \\vdots");
    return tex + QStringLiteral(" \\end{") + kind + QLatin1Char('}');
}

QPointF MathEditDialogState::contextMenuPosition(QPointF anchor, QSizeF menu, QSizeF screen) {
    constexpr double kMargin = 8;
    double x = anchor.x();
    if (x + menu.width() > screen.width() - kMargin) x = screen.width() - kMargin - menu.width();
    x = std::max(kMargin, x);
    double y = anchor.y();
    if (y + menu.height() > screen.height() - kMargin) {
        if (menu.height() > screen.height() - 2 * kMargin) y = kMargin;
        else y = std::clamp(anchor.y() - menu.height(), kMargin, screen.height() - menu.height() - kMargin);
    }
    return {x, std::max(kMargin, y)};
}

void MathEditDialogState::setBlock(bool block) {
    if (block == isBlock_) return;
    isBlock_ = block;
    Q_EMIT changed();
}

// The mode names stay English in both languages, like the LaTeX they name.
QString MathEditDialogState::title() const {
    return isBlock_ ? QStringLiteral("Block Math") : QStringLiteral("Inline Math");
}

QString MathEditDialogState::keyHint() const {
    const QString submitKey = isBlock_ ? QStringLiteral("Ctrl+Enter") : QStringLiteral("Enter");
    return submitKey + QStringLiteral(" ✓  Esc ✗");
}

void MathEditDialogState::edited(const QString& text, int selectionStart, int selectionEnd) {
    const int length = int(text.size());
    int s = std::min(selectionStart, selectionEnd);
    int e = std::max(selectionStart, selectionEnd);
    // No valid selection: the caret counts as at the end.
    if (s < 0 || e > length) s = e = length;
    if (text == text_ && s == selStart_ && e == selEnd_) return;
    text_ = text;
    selStart_ = s;
    selEnd_ = e;
    onChanged();
}

void MathEditDialogState::onChanged() {
    Q_EMIT changed();
    if (suppressAutoBrace_) {
        // The dialog's own insertion: no braces and no completion for it.
        suppressAutoBrace_ = false;
        clearSuggestions();
        return;
    }
    if (selStart_ == selEnd_ && selEnd_ > 0) {
        const int p = selEnd_;
        const QChar before = text_.at(p - 1);
        if ((before == QLatin1Char('_') || before == QLatin1Char('^')) &&
            (p == text_.size() || text_.at(p) != QLatin1Char('{'))) {
            // x^ becomes x^{·} with the dot selected, so the next key replaces it.
            replaceRange(p, p, QStringLiteral("{") + kSlot + QLatin1Char('}'), true, p + 1);
            return;
        }
    }
    updateAutocomplete();
}

void MathEditDialogState::updateAutocomplete() {
    if (selStart_ != selEnd_) {
        clearSuggestions();
        return;
    }
    const int p = selEnd_;
    int b = p - 1;
    while (b >= 0) {
        const QChar c = text_.at(b);
        if (c == QLatin1Char('\\')) break;
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))) {
            b = -1;
            break;
        }
        --b;
    }
    if (b < 0 || p - b < 2) {
        clearSuggestions();
        return;
    }
    const QList<AutocompleteEntry> found = LatexAutocompleteService::suggest(text_.mid(b + 1, p - b - 1));
    if (found.isEmpty()) {
        clearSuggestions();
        return;
    }
    suggestions_ = found.mid(0, kMaxSuggestions);
    selectedSuggestion_ = 0;
    Q_EMIT suggestionsChanged();
}

void MathEditDialogState::clearSuggestions() {
    if (suggestions_.isEmpty()) return;
    suggestions_.clear();
    selectedSuggestion_ = 0;
    Q_EMIT suggestionsChanged();
}

void MathEditDialogState::replaceRange(int start, int end, const QString& with, bool selectSlot, std::optional<int> caret) {
    suppressAutoBrace_ = true;
    text_ = text_.left(start) + with + text_.mid(end);
    selStart_ = selEnd_ = caret.value_or(start + int(with.size()));
    const qsizetype slot = with.indexOf(kSlot);
    if (selectSlot && slot >= 0) pendingSelection_ = start + int(slot);
    else pendingSelection_.reset();
    Q_EMIT fieldReplaced();
    // The field reports the new value like any other change.
    onChanged();
}

void MathEditDialogState::frameStep() {
    if (!pendingSelection_) return;
    const int at = *pendingSelection_;
    pendingSelection_.reset();
    if (at < 0 || at >= text_.size() || text_.at(at) != kSlot) return;
    selStart_ = at;
    selEnd_ = at + 1;
    Q_EMIT fieldReplaced();
    onChanged();
}

QVariantList MathEditDialogState::suggestionList() const {
    QVariantList out;
    for (const AutocompleteEntry& e : suggestions_) {
        out << QVariantMap{{QStringLiteral("command"), e.command},
                           {QStringLiteral("glyph"), e.glyph},
                           {QStringLiteral("description"), e.description}};
    }
    return out;
}

void MathEditDialogState::acceptSuggestion(int index) {
    if (index < 0 || index >= suggestions_.size()) return;
    const AutocompleteEntry entry = suggestions_.at(index);
    const int p = selEnd_;
    const qsizetype b = p > 0 ? text_.lastIndexOf(QLatin1Char('\\'), p - 1) : -1;
    if (b < 0) return;
    replaceRange(int(b), p, entry.insertText, true);
    clearSuggestions();
}

void MathEditDialogState::setSymbolsExpanded(bool expanded) {
    if (expanded == symbolsExpanded_) return;
    symbolsExpanded_ = expanded;
    Q_EMIT symbolsChanged();
}

void MathEditDialogState::setSymbolQuery(const QString& query) {
    const QString q = query.trimmed();
    if (q == symbolQuery_) return;
    symbolQuery_ = q;
    Q_EMIT symbolsChanged();
}

void MathEditDialogState::toggleCategory(const QString& id) {
    if (category_ == id) category_.reset();
    else category_ = id;
    Q_EMIT symbolsChanged();
}

QVariantList MathEditDialogState::categoryChips() const {
    QVariantList out;
    for (const SymbolCategory& c : LatexSymbolDatabase::categories()) {
        if (!LatexSymbolDatabase::latexCategoryIds().contains(c.id)) continue;
        out << QVariantMap{{QStringLiteral("id"), c.id}, {QStringLiteral("name"), c.name()}, {QStringLiteral("on"), category_ == c.id}};
    }
    // The chips follow the id list's order, which puts templates last.
    std::sort(out.begin(), out.end(), [](const QVariant& a, const QVariant& b) {
        const QStringList& order = LatexSymbolDatabase::latexCategoryIds();
        return order.indexOf(a.toMap().value(QStringLiteral("id")).toString()) <
               order.indexOf(b.toMap().value(QStringLiteral("id")).toString());
    });
    return out;
}

QStringList MathEditDialogState::symbolIds() const {
    QList<SymbolEntry> rows;
    if (!symbolQuery_.isEmpty()) rows = LatexSymbolDatabase::search(symbolQuery_);
    else if (category_) rows = LatexSymbolDatabase::getByCategory(*category_);
    else rows = LatexSymbolDatabase::inCategories(LatexSymbolDatabase::latexCategoryIds());
    QStringList out;
    for (const SymbolEntry& e : rows) out << e.id;
    return out;
}

QVariantList MathEditDialogState::symbolRows() const {
    QVariantList out;
    for (const QString& id : symbolIds()) {
        const SymbolEntry* e = LatexSymbolDatabase::byId(id);
        out << QVariantMap{{QStringLiteral("id"), e->id},
                           {QStringLiteral("glyph"), e->glyph},
                           {QStringLiteral("tooltip"), e->tooltip()},
                           {QStringLiteral("isTemplate"), e->isTemplate}};
    }
    return out;
}

void MathEditDialogState::insertSymbol(const QString& id) {
    const SymbolEntry* e = LatexSymbolDatabase::byId(id);
    if (!e) return;
    if (e->latex == QLatin1String(LatexSymbolDatabase::kMatrixMarker)) {
        setShowMatrixGenerator(true);
        return;
    }
    replaceRange(selStart_, selEnd_, e->latex, true);
    Q_EMIT focusInputRequested();
}

void MathEditDialogState::setShowMatrixGenerator(bool show) {
    if (show == showMatrix_) return;
    showMatrix_ = show;
    Q_EMIT matrixChanged();
}

void MathEditDialogState::setMatrixRows(int rows) {
    rows = std::clamp(rows, 1, 12);
    if (rows == matrixRows_) return;
    matrixRows_ = rows;
    Q_EMIT matrixChanged();
}

void MathEditDialogState::setMatrixCols(int cols) {
    cols = std::clamp(cols, 1, 12);
    if (cols == matrixCols_) return;
    matrixCols_ = cols;
    Q_EMIT matrixChanged();
}

void MathEditDialogState::setMatrixKind(const QString& kind) {
    static const QStringList kinds = {QStringLiteral("pmatrix"), QStringLiteral("bmatrix"), QStringLiteral("vmatrix"),
                                      QStringLiteral("Bmatrix")};
    if (!kinds.contains(kind) || kind == matrixKind_) return;
    matrixKind_ = kind;
    Q_EMIT matrixChanged();
}

void MathEditDialogState::insertMatrix() {
    replaceRange(selStart_, selEnd_, matrixText(matrixRows_, matrixCols_, matrixKind_), false);
    setShowMatrixGenerator(false);
    Q_EMIT focusInputRequested();
}

double MathEditDialogState::anchorRightDx() const {
    return std::max(0.0, (windowWidth() - kWideWidth) / 2 - kInset);
}

QPointF MathEditDialogState::offset() const {
    if (!wide()) return {};
    return dragOffset_.value_or(QPointF(anchorRightDx(), 0));
}

void MathEditDialogState::dragBy(double dx, double dy) {
    if (!wide()) return;
    const QPointF from = offset();
    const double w = windowWidth() * 0.45;
    const double h = windowHeight() * 0.4;
    dragOffset_ = QPointF(std::clamp(from.x() + dx, -w, w), std::clamp(from.y() + dy, -h, h));
    Q_EMIT offsetChanged();
}

QPointF MathEditDialogState::menuPosition(double anchorX, double anchorY, double menuWidth, double menuHeight) const {
    return contextMenuPosition({anchorX, anchorY}, {menuWidth, menuHeight}, {windowWidth(), windowHeight()});
}

void MathEditDialogState::submit() {
    if (!isOpen()) return;
    clearSuggestions();
    result_ = MathEditDialogResult{isBlock_, text_.trimmed()};
    finish();
}

void MathEditDialogState::cancel() {
    if (!isOpen()) return;
    clearSuggestions();
    result_.reset();
    finish();
}

bool MathEditDialogState::keyPressed(int key, int modifiers, bool autoRepeat) {
    if (autoRepeat || !isOpen()) return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!suggestions_.isEmpty()) {
        const int n = int(suggestions_.size());
        if (key == Qt::Key_Down) {
            selectedSuggestion_ = (selectedSuggestion_ + 1) % n;
            Q_EMIT suggestionsChanged();
            return true;
        }
        if (key == Qt::Key_Up) {
            selectedSuggestion_ = (selectedSuggestion_ + n - 1) % n;
            Q_EMIT suggestionsChanged();
            return true;
        }
        if (key == Qt::Key_Tab || enter) {
            acceptSuggestion(selectedSuggestion_);
            return true;
        }
        if (key == Qt::Key_Escape) {
            clearSuggestions();
            return true;
        }
    }
    if (key == Qt::Key_Escape) {
        cancel();
        return true;
    }
    if (!enter) return false;
    const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    if (isBlock_ ? !control : (control || shift)) return false;  // the field's own line break
    submit();
    return true;
}

void MathEditDialogState::escapePressed() { keyPressed(Qt::Key_Escape, Qt::NoModifier); }

QCoro::Task<std::optional<MathEditDialogResult>> showMathEditDialog(QQuickItem* context, MathEditDialogOptions options) {
    std::function<void(qint64)> closedByInput = std::move(options.closedByInput);
    auto* dialog = new MathEditDialogState(std::move(options));
    // Before the result is handed over, so the caller has both when it resumes.
    if (closedByInput)
        QObject::connect(dialog, &DialogController::closed, dialog,
                         [dialog, closedByInput] { closedByInput(dialog->lastInputMs()); });
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 66);
    how.dismissOnOutsideTap = true;
    auto shown = runDialog<std::optional<MathEditDialogResult>>(
        context, dialog, QStringLiteral("widgets/dialogs/MathEditDialog.qml"), how, std::nullopt);
    std::optional<MathEditDialogResult> result = co_await std::move(shown);
    co_return result;
}
