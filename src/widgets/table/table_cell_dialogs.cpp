#include "widgets/table/table_cell_dialogs.h"

#include "core/table/table_clipboard.h"
#include "core/table/table_edit_host.h"

namespace tessik::detail_table_cell_dialogs {
constexpr int kSnackMs = 2000;
}  // namespace tessik::detail_table_cell_dialogs

TableCellDialogs::TableCellDialogs(QQuickItem* context) {
    QPointer<QQuickItem> window(context);
    showMath = [window](MathEditDialogOptions options) -> QCoro::Task<std::optional<MathEditDialogResult>> {
        return showMathEditDialog(window, std::move(options));
    };
    showSymbols = [window](SymbolFormulaPanelOptions options, TableMenuColors colors,
                           std::shared_ptr<TableDialogCloser> closer) -> QCoro::Task<> {
        if (!window) co_return;
        auto shown = showSymbolFormulaPanelDialog(window, std::move(options), colors.surface, colors.ink, &closer->close);
        co_await std::move(shown);
    };
}

QCoro::Task<> TableCellDialogs::openMathEditDialogForCell(TableCellEditorPort& cell, TableMenuColors colors) {
    dialogOpen_ = true;
    const std::weak_ptr<char> alive = alive_;
    std::optional<MathEditDialogResult> result;
    if (showMath) {
        MathEditDialogOptions options{QString(), false, colors.surface, colors.ink, colors.faintInk};
        auto present = showMath;
        auto shown = present(std::move(options));
        result = co_await std::move(shown);
    }
    if (alive.expired()) co_return;
    dialogOpen_ = false;
    if (!cell.mounted() || !result) co_return;
    const QString text = table::mathDialogInsertion(result->latex);
    if (text.isEmpty()) co_return;
    cell.insertTextAtCursor(text);
    if (cell.editingInline()) cell.focusCellEditor();
}

QCoro::Task<> TableCellDialogs::openSymbolPanelForCell(TableCellEditorPort& cell, table::QVTableEditHost& host,
                                                       TableMenuColors colors) {
    dialogOpen_ = true;
    const std::weak_ptr<char> alive = alive_;
    if (showSymbols) {
        auto closer = std::make_shared<TableDialogCloser>();
        SymbolFormulaPanelOptions options;
        options.initialTab = 1;
        options.favoriteIds = host.latexFavoriteIds();
        options.onFavoritesChanged = [&host, alive](const QStringList& ids) {
            if (!alive.expired()) host.updateLatexFavorites(ids);
        };
        options.onInsert = [&cell, closer, alive](const QString& text, bool isLatex) {
            if (!alive.expired()) cell.insertTextAtCursor(table::symbolPanelInsertion(text, isLatex));
            if (closer->close) closer->close();
        };
        auto present = showSymbols;
        auto shown = present(std::move(options), colors, closer);
        co_await std::move(shown);
    }
    if (alive.expired()) co_return;
    dialogOpen_ = false;
    if (cell.mounted() && cell.editingInline()) cell.focusCellEditor();
}

void TableCellDialogs::openUrl(TableCellEditorPort& cell, const QString& url) {
    const QString note = table::copyLinkForSnackBar(url);
    if (cell.mounted() && showSnack) showSnack(note, tessik::detail_table_cell_dialogs::kSnackMs);
}
