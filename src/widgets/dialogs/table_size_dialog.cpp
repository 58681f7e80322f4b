#include "widgets/dialogs/table_size_dialog.h"

#include "utils/color_utils.h"

namespace tessik::detail_table_size_dialog {

int wholeNumberOr2(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : TableSizeDialogState::kInitialCount;
}

}  // namespace tessik::detail_table_size_dialog

TableSizeDialogState::TableSizeDialogState(QColor paper, QObject* parent)
    : DialogController(DialogTheme::current(), parent), paper_(paper), ink_(QVgetHighContrastInkColor(paper)) {
    texts_[QStringLiteral("title")] = dialogText("Table", "插入表格");
    texts_[QStringLiteral("rows")] = dialogText("Rows", "行数");
    texts_[QStringLiteral("columns")] = dialogText("Columns", "列数");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("insert")] = dialogText("Insert", "插入");
}

void TableSizeDialogState::editRows(const QString& text) {
    rows_ = tessik::detail_table_size_dialog::wholeNumberOr2(text);
    Q_EMIT changed();
}

void TableSizeDialogState::editColumns(const QString& text) {
    columns_ = tessik::detail_table_size_dialog::wholeNumberOr2(text);
    Q_EMIT changed();
}

void TableSizeDialogState::insert() {
    if (!isOpen()) return;
    result_ = std::make_pair(rows_, columns_);
    finish();
}

void TableSizeDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

namespace TableSizeDialog {
QCoro::Task<std::optional<std::pair<int, int>>> show(QQuickItem* context, QColor paper) {
    auto* dialog = new TableSizeDialogState(paper);
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 46);
    how.dismissOnOutsideTap = true;
    co_return co_await runDialog<std::optional<std::pair<int, int>>>(
        context, dialog, QStringLiteral("widgets/dialogs/TableSizeDialog.qml"), how, std::nullopt);
}
}  // namespace TableSizeDialog
