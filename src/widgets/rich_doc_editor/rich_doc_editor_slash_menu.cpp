// The slash menu: a paragraph that starts with "/" offers the insert menu's
// blocks under the caret; a choice removes the typed command and runs the
// block's insert action after the frame.
#include "core/doc_editor/edit_requests.h"
#include "core/editor/insert_menu.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

QStringList RichDocEditorState::filterInsertMenuItems(const QString& query) const {
    // A block the host gave no action for is not offered: choosing it would
    // only delete the typed command.
    QStringList ids;
    for (const auto& item : ::filterInsertMenuItems(query)) {
        if (params_.insertMenuActions.forId(item.id)) ids << item.id;
    }
    return ids;
}

void RichDocEditorState::checkForSlashCommandTrigger() {
    if (!composer_ || !document_) return;
    const auto sel = composer_->selection();
    const docedit::ParagraphNode* paragraph = nullptr;
    std::optional<QString> query;
    if (sel && sel->isCollapsed() && sel->extent.position.isText()) {
        paragraph = docedit::nodeAs<docedit::ParagraphNode>(document_->nodeById(sel->extent.nodeId));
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
    const int count = int(filterInsertMenuItems(*query).size());
    if (count == 0 || resetHighlight || slashMenu_.highlighted >= count) slashMenu_.highlighted = 0;
    Q_EMIT menusChanged();
}

std::optional<QPointF> RichDocEditorState::slashMenuPosition() const {
    if (!slashMenu_.showing || !layoutPort_ || !composer_ || !overlayRect_) return std::nullopt;
    const auto sel = composer_->selection();
    const auto box = layoutPort_->editorGlobalRect();
    if (!sel || !box) return std::nullopt;
    const auto caret = layoutPort_->rectForPosition(sel->extent);
    if (!caret) return std::nullopt;
    const double scroll = scrollPort_ && scrollPort_->hasPosition() ? scrollPort_->offset() : 0.0;
    const QPointF topLeft = toOverlay(box->topLeft() + QPointF(caret->left(), caret->top() - scroll));
    const QRectF inOverlay(topLeft, caret->size());
    return editor_menus::placeSlashMenu(inOverlay, overlayRect_->size(),
                                        int(filterInsertMenuItems(slashMenu_.query).size()));
}

void RichDocEditorState::applySlashSelection(const QString& id) {
    if (slashMenu_.paragraphId.isEmpty() || !document_ || !editor_) {
        hideWysInsertMenu();
        return;
    }
    const QString nodeId = slashMenu_.paragraphId;
    if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document_->nodeById(nodeId))) {
        const int length = p->text().length();
        int end = length;
        const auto sel = composer_->selection();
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
        editor_->execute(std::move(batch));
    }
    hideWysInsertMenu();
    if (auto action = params_.insertMenuActions.forId(id)) {
        addPostFrameCallback([this, action] {
            if (mounted_) action();
        });
    }
}

void RichDocEditorState::hideWysInsertMenu() {
    const bool wasShowing = slashMenu_.showing;
    slashMenu_ = SlashMenuState();
    if (wasShowing) Q_EMIT menusChanged();
}
