// The finders behind "scroll to block", "to task" and "to heading", which put
// the caret on the block and bring it into view.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "core/doc_editor/edit_requests.h"

#include <QtCore/QPointer>

#include <algorithm>

std::optional<QString> RichDocEditorState::findBlockForScrollId(const QString& id) const {
    if (!document_ || id.isEmpty()) return std::nullopt;
    const QString stripped = id.startsWith(QLatin1Char('^')) ? id.mid(1) : id;
    if (stripped.isEmpty()) return std::nullopt;
    const QList<docedit::NodePtr> list = document_->nodes();
    for (const QString& wanted : {stripped, id}) {
        if (document_->contains(wanted)) return wanted;
    }
    const QString anchor = QLatin1Char('^') + stripped;
    for (const auto& node : list) {
        const auto* t = docedit::asText(node);
        if (t && t->text().text().contains(anchor)) return node->id();
    }
    for (const auto& node : list) {
        if (node->id().startsWith(stripped) || node->id().endsWith(stripped)) return node->id();
    }
    const QString lower = stripped.toLower();
    for (const auto& node : list) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
        if (!p) continue;
        const bool heading = p->metadata().contains(QStringLiteral("qvHeadingLevel")) || headingLevelOf(*p).has_value();
        if (heading && p->text().text().toLower() == lower) return node->id();
    }
    return std::nullopt;
}

std::optional<QString> RichDocEditorState::findBlockForTaskText(const QString& text) const {
    if (!document_ || text.isEmpty()) return std::nullopt;
    const QString wanted = text.trimmed();
    const QString prefix = wanted.size() <= 20 ? wanted : wanted.left(20);
    for (const auto& node : document_->nodes()) {
        const auto* t = docedit::asText(node);
        if (!t) continue;
        const QString body = QString(t->text().text()).remove(QChar(0x200B)).trimmed();
        if (body.isEmpty()) continue;
        if (body.contains(wanted) || body.contains(prefix)) return node->id();
    }
    return std::nullopt;
}

std::optional<QString> RichDocEditorState::findHeadingByIndex(int index) const {
    if (!document_) return std::nullopt;
    const int wanted = std::max(0, index);
    int seen = 0;
    for (const auto& node : document_->nodes()) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
        if (!p || !headingLevelOf(*p)) continue;
        if (seen++ == wanted) return node->id();
    }
    return std::nullopt;
}

void RichDocEditorState::revealBlock(const QString& nodeId) {
    QPointer<RichDocEditorState> self(this);
    addPostFrameCallback([self, nodeId] {
        if (!self || !self->mounted_ || !self->editor_ || !self->document_) return;
        const docedit::NodePtr node = self->document_->nodeById(nodeId);
        if (!node) return;
        if (!self->focused_) Q_EMIT self->focusRequested();
        const docedit::DocumentPosition at = docedit::asText(node)
                                                 ? docedit::DocumentPosition::text(nodeId, 0)
                                                 : docedit::DocumentPosition{nodeId, docedit::NodePosition::upstream()};
        self->editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(docedit::DocumentSelection::collapsed(at),
                                                                                 docedit::reason::kUserInteraction));
        if (!self->scrollPort_ || !self->scrollPort_->hasPosition() || !self->layoutPort_) return;
        const auto rect = self->layoutPort_->rectForPosition(at);
        if (!rect) return;
        const double target = std::clamp(rect->top() - 60, 0.0, std::max(0.0, self->scrollPort_->maxExtent()));
        self->scrollPort_->animateTo(target, 300);
    });
    Q_EMIT frameRequested();
}

void RichDocEditorState::scrollToBlockById(const QString& id) {
    if (const auto target = findBlockForScrollId(id)) revealBlock(*target);
}

void RichDocEditorState::scrollToTaskByText(const QString& text) {
    if (const auto target = findBlockForTaskText(text)) revealBlock(*target);
}

void RichDocEditorState::scrollToHeaderByIndex(int index) {
    if (const auto target = findHeadingByIndex(index)) revealBlock(*target);
}
