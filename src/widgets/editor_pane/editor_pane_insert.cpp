// The editor's slash menu and Insert menu: blocks through the editor's own
// commands, tables and files through the inserts part.
#include "widgets/editor_pane/editor_pane_state.h"

#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_decorations.h"
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/editor_pane/editor_pane_inserts.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <memory>

InsertMenuActions EditorPaneState::buildInsertMenuActions() {
    std::weak_ptr<bool> alive = alive_;
    auto guarded = [this, alive](void (EditorPaneState::*command)()) {
        return [this, alive, command] {
            if (!alive.expired()) (this->*command)();
        };
    };
    auto forward = [this, alive](void (WysController::*command)()) {
        return [this, alive, command] {
            if (!alive.expired()) inRichMode([command](WysController& c) { (c.*command)(); });
        };
    };
    auto format = [this, alive](const char* name) {
        return [this, alive, name] {
            if (!alive.expired()) part<EditorPaneFormatting>()->dispatchFormat(QString::fromLatin1(name));
        };
    };
    EditorPaneFormatting* formatting = part<EditorPaneFormatting>();
    InsertMenuActions a;
    a.link = [formatting, alive] {
        if (!alive.expired()) formatting->insertLink();
    };
    a.codeInline = format("code");
    a.fenceCode = format("fence");
    a.quote = format("quote");
    a.hr = [this, formatting, alive] {
        if (alive.expired()) return;
        if (isWysiwyg()) formatting->insertHorizontalRule();
        else source_->insertTextAtCaret(QStringLiteral("\n---\n"));
    };
    EditorPaneInserts* inserts = part<EditorPaneInserts>();
    a.table = [inserts, alive] {
        if (!alive.expired()) inserts->insertTable();
    };
    a.fold = [this, formatting, alive] {
        if (alive.expired()) return;
        if (isWysiwyg()) formatting->insertCollapsible();
        else source_->apply(mdsource::MdActions::toggleFold(interfaceIsChinese()));
    };
    a.math = guarded(&EditorPaneState::openMathFormulaPanel);
    a.diagram = [this, formatting, alive] {
        if (alive.expired()) return;
        if (isWysiwyg()) formatting->insertDiagramBlock();
        else source_->insertTextAtCaret(QStringLiteral("\n```mermaid\ngraph TD\n    A[Start] --> B[End]\n```\n"));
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
        if (!alive.expired() && isWysiwyg()) part<EditorPaneDecorations>()->openStickerPanel();
    };
    a.inkCanvas = forward(&WysController::insertInkCanvasBlock);
    a.canvas = forward(&WysController::insertCanvasBlock);
    return a;
}

void EditorPaneState::openMathFormulaPanel() { toolbar_->openMathFormulaPanel(); }
