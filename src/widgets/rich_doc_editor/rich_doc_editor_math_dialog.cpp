#include "widgets/rich_doc_editor/rich_doc_editor_math_dialog.h"

#include "widgets/dialogs/math_edit_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"

#include <QtCore/QPointer>

namespace detail_rich_doc_editor_math_dialog {

using Result = EditorMath::MathEditResult;

QCoro::Task<std::optional<Result>> present(QPointer<QQuickItem> view, MathEditDialogOptions options) {
    if (!view) co_return std::nullopt;
    auto shown = showMathEditDialog(view, std::move(options));
    const std::optional<MathEditDialogResult> chosen = co_await std::move(shown);
    if (!chosen) co_return std::nullopt;
    co_return Result{chosen->isBlock, chosen->latex};
}

}  // namespace detail_rich_doc_editor_math_dialog

void installMathEditDialogPresenter(QQuickItem* view, EditorMath& math) {
    QPointer<QQuickItem> guarded(view);
    QPointer<EditorMath> editor(&math);
    math.mathEditDialogPresenter = [guarded, editor](QString latex, bool isBlock) {
        MathEditDialogOptions options;
        options.initialLatex = std::move(latex);
        options.isBlock = isBlock;
        if (editor) {
            const QString paper = editor->params().paperColorHex;
            // Without a paper colour the dialog keeps the theme's surface.
            if (!paper.isEmpty()) options.surfaceColor = colorFromHex(paper, QColor(Qt::white));
            options.inkColor = inkColorFor(paper, editor->params().fontColorHex);
            options.borderColor = options.inkColor;
            options.borderColor.setAlphaF(0.12f);
            options.closedByInput = [editor](qint64 inputMs) {
                if (editor) editor->mathDialogClosedByInput(inputMs);
            };
        }
        return detail_rich_doc_editor_math_dialog::present(guarded, std::move(options));
    };
}
