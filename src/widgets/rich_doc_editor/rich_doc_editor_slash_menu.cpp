// The slash menu: a paragraph that starts with "/" offers the insert menu's
// blocks under the caret; a choice removes the typed command and runs the
// block's insert action after the frame.
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"

#include "core/doc_editor/composer.h"
#include "core/doc_editor/edit_requests.h"
#include "core/editor/editor_menus.h"
#include "core/editor/editor_scroll_port.h"
#include "core/editor/insert_menu.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <algorithm>

EditorSlashMenu::EditorSlashMenu(EditorContext& context, EditorSlashMenuHost& host) : context_(context), host_(host) {}

QStringList EditorSlashMenu::filterInsertMenuItems(const QString& query) const {
    // A block the host gave no action for is not offered: choosing it would
    // only delete the typed command.
    QStringList ids;
    for (const auto& item : ::filterInsertMenuItems(query)) {
        if (context_.params().insertMenuActions.forId(item.id)) ids << item.id;
    }
    return ids;
}

void EditorSlashMenu::checkForSlashCommandTrigger() {
    const docedit::DocumentComposer* composer = context_.composer();
    const docedit::Document* document = context_.document();
    if (!composer || !document) return;
    const auto sel = composer->selection();
    const docedit::ParagraphNode* paragraph = nullptr;
    std::optional<QString> query;
    if (sel && sel->isCollapsed() && sel->extent.position.isText()) {
        paragraph = docedit::nodeAs<docedit::ParagraphNode>(document->nodeById(sel->extent.nodeId));
        if (paragraph) {
            const QString text = paragraph->text().text();
            const int caret = std::clamp(sel->extent.position.offset, 0, int(text.size()));
            query = editor_menus::slashQuery(text.left(caret));
        }
    }
    if (!query) {
        if (slashMenu_.showing) hideWysInsertMenu();
        return;
    }
    const bool resetHighlight = !slashMenu_.showing || slashMenu_.paragraphId != paragraph->id();
    slashMenu_.showing = true;
    slashMenu_.query = *query;
    slashMenu_.paragraphId = paragraph->id();
    const int count = int(host_.offeredInsertMenuItems(*query).size());
    if (count == 0 || resetHighlight || slashMenu_.highlighted >= count) slashMenu_.highlighted = 0;
    host_.menusChanged();
}

std::optional<QPointF> EditorSlashMenu::slashMenuPosition() const {
    EditorLayoutPort* layout = context_.layoutPort();
    const docedit::DocumentComposer* composer = context_.composer();
    const std::optional<QRectF> overlay = host_.overlayRect();
    if (!slashMenu_.showing || !layout || !composer || !overlay) return std::nullopt;
    const auto sel = composer->selection();
    const auto box = layout->editorGlobalRect();
    if (!sel || !box) return std::nullopt;
    const auto caret = layout->rectForPosition(sel->extent);
    if (!caret) return std::nullopt;
    const EditorScrollPort* scrollPort = context_.scrollPort();
    const double scroll = scrollPort && scrollPort->hasPosition() ? scrollPort->offset() : 0.0;
    const QPointF topLeft = host_.toOverlay(box->topLeft() + QPointF(caret->left(), caret->top() - scroll));
    const QRectF inOverlay(topLeft, caret->size());
    return editor_menus::placeSlashMenu(inOverlay, overlay->size(),
                                        int(host_.offeredInsertMenuItems(slashMenu_.query).size()));
}

void EditorSlashMenu::applySlashSelection(const QString& id) {
    const docedit::Document* document = context_.document();
    if (slashMenu_.paragraphId.isEmpty() || !document) {
        hideWysInsertMenu();
        return;
    }
    const QString nodeId = slashMenu_.paragraphId;
    if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document->nodeById(nodeId))) {
        const int length = p->text().length();
        int end = length;
        const auto sel = context_.composer()->selection();
        if (sel && sel->extent.nodeId == nodeId && sel->extent.position.isText()) end = sel->extent.position.offset;
        end = std::clamp(end, 0, length);
        // The framework's delete keeps styles and inline formulas that run
        // past the command on the kept text.
        docedit::RequestBatch batch;
        if (end > 0) {
            batch.push_back(docedit::request<docedit::DeleteContentRequest>(docedit::DocumentRange{
                docedit::DocumentPosition::text(nodeId, 0), docedit::DocumentPosition::text(nodeId, end)}));
        }
        batch.push_back(docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(nodeId, 0)),
            docedit::reason::kUserInteraction));
        context_.execute(batch);
    }
    hideWysInsertMenu();
    if (auto action = context_.params().insertMenuActions.forId(id)) {
        context_.addPostFrameCallback([this, action] {
            if (context_.mounted()) action();
        });
    }
}

void EditorSlashMenu::hideWysInsertMenu() {
    const bool wasShowing = slashMenu_.showing;
    slashMenu_ = SlashMenuState();
    if (wasShowing) host_.menusChanged();
}
