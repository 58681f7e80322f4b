#include "widgets/editor_pane/editor_pane_insert_menu.h"

#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_decorations.h"
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/editor_pane/editor_pane_inserts.h"
#include "widgets/editor_pane/markdown_source_mode.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <memory>

EditorPaneInsertMenu::EditorPaneInsertMenu(EditorPaneContext& pane, std::function<void()> openMathPanel)
    : EditorPanePart(pane, QStringLiteral("insertMenu")), openMathPanel_(std::move(openMathPanel)) {
    pane.registerOperation(PaneOperation::openMathFormulaPanel, [this] { openMathPanel_(); });
}

void EditorPaneInsertMenu::buildingEditor(RichDocEditorParams& params) { params.insertMenuActions = actions(); }

InsertMenuActions EditorPaneInsertMenu::actions() {
    std::weak_ptr<bool> alive = pane().aliveToken();
    EditorPaneFormatting* formatting = pane().part<EditorPaneFormatting>();
    EditorPaneInserts* inserts = pane().part<EditorPaneInserts>();
    auto forward = [this, alive](void (WysController::*command)()) {
        return [this, alive, command] {
            if (!alive.expired()) pane().inRichMode([command](WysController& c) { (c.*command)(); });
        };
    };
    auto format = [formatting, alive](const char* name) {
        return [formatting, alive, name] {
            if (!alive.expired()) formatting->dispatchFormat(QString::fromLatin1(name));
        };
    };
    InsertMenuActions a;
    a.link = [formatting, alive] {
        if (!alive.expired()) formatting->insertLink();
    };
    a.codeInline = format("code");
    a.fenceCode = format("fence");
    a.quote = format("quote");
    a.hr = [this, formatting, alive] {
        if (alive.expired()) return;
        if (pane().isWysiwyg()) formatting->insertHorizontalRule();
        else pane().source()->insertTextAtCaret(QStringLiteral("\n---\n"));
    };
    a.table = [inserts, alive] {
        if (!alive.expired()) inserts->insertTable();
    };
    a.fold = [this, formatting, alive] {
        if (alive.expired()) return;
        if (pane().isWysiwyg()) formatting->insertCollapsible();
        else pane().source()->apply(mdsource::MdActions::toggleFold(interfaceIsChinese()));
    };
    a.math = [this, alive] {
        if (!alive.expired() && openMathPanel_) openMathPanel_();
    };
    a.diagram = [this, formatting, alive] {
        if (alive.expired()) return;
        if (pane().isWysiwyg()) formatting->insertDiagramBlock();
        else pane().source()->insertTextAtCaret(QStringLiteral("\n```mermaid\ngraph TD\n    A[Start] --> B[End]\n```\n"));
    };
    if (inserts->canInsertFiles()) {
        a.image = [inserts, alive] {
            if (!alive.expired()) inserts->insertImage();
        };
        a.attach = [inserts, alive] {
            if (!alive.expired()) inserts->insertAttachment();
        };
    }
    a.decoration = [this, alive] {
        if (!alive.expired() && pane().isWysiwyg()) pane().part<EditorPaneDecorations>()->openStickerPanel();
    };
    a.inkCanvas = forward(&WysController::insertInkCanvasBlock);
    a.canvas = forward(&WysController::insertCanvasBlock);
    return a;
}
