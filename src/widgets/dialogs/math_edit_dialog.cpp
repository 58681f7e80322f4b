#include "widgets/dialogs/math_edit_dialog.h"

#include "utils/color_utils.h"

MathEditDialogState::MathEditDialogState(MathEditDialogOptions options, QObject* parent)
    : DialogController(DialogTheme::forPaper(options.surfaceColor, options.inkColor), parent),
      options_(std::move(options)),
      latex_(cleanedLatex(options_.initialLatex)),
      isBlock_(options_.isBlock) {
    if (!options_.surfaceColor.isValid()) options_.surfaceColor = theme()->surface();
    if (!options_.inkColor.isValid()) options_.inkColor = theme()->onSurface();
    if (!options_.borderColor.isValid()) {
        options_.borderColor = options_.inkColor;
        options_.borderColor.setAlphaF(0.12f);
    }
    texts_[QStringLiteral("hint")] = QStringLiteral("e.g. \\frac{a}{b}");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("ok")] = dialogText("OK", "确定");
    texts_[QStringLiteral("inline")] = QStringLiteral("$…$");
    texts_[QStringLiteral("block")] = QStringLiteral("$$…$$");
}

QString MathEditDialogState::cleanedLatex(QString latex) {
    latex.remove(QChar(0x200B));
    return latex.trimmed();
}

void MathEditDialogState::setLatex(const QString& latex) {
    if (latex == latex_) return;
    latex_ = latex;
    Q_EMIT changed();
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

void MathEditDialogState::submit() {
    if (!isOpen()) return;
    result_ = MathEditDialogResult{isBlock_, latex_.trimmed()};
    finish();
}

void MathEditDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

bool MathEditDialogState::keyPressed(int key, int modifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    if (isBlock_ && !control) return false;  // a line break in the formula
    submit();
    return true;
}

QCoro::Task<std::optional<MathEditDialogResult>> showMathEditDialog(QQuickItem* context, MathEditDialogOptions options) {
    auto* dialog = new MathEditDialogState(std::move(options));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 66);
    auto shown = runDialog<std::optional<MathEditDialogResult>>(
        context, dialog, QStringLiteral("widgets/dialogs/MathEditDialog.qml"), how, std::nullopt);
    std::optional<MathEditDialogResult> result = co_await std::move(shown);
    co_return result;
}
