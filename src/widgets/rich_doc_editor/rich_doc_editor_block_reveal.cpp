#include "widgets/rich_doc_editor/rich_doc_editor_block_reveal.h"

#include "core/doc_editor/edit_requests.h"
#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown_reactions.h"

#include <algorithm>

EditorBlockReveal::EditorBlockReveal(EditorContext& context, EditorBlockRevealHost& host)
    : context_(context), host_(host) {}

std::optional<QString> EditorBlockReveal::findBlockForScrollId(const QString& id) const {
    docedit::Document* document = context_.document();
    if (!document || id.isEmpty()) return std::nullopt;
    const QString stripped = id.startsWith(QLatin1Char('^')) ? id.mid(1) : id;
    if (stripped.isEmpty()) return std::nullopt;
    const QList<docedit::NodePtr> list = document->nodes();
    for (const QString& wanted : {stripped, id}) {
        if (document->contains(wanted)) return wanted;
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
        const bool heading = p->metadata().contains(QStringLiteral("qvHeadingLevel")) || EditorMarkdownReactions::headingLevelOf(*p).has_value();
        if (heading && p->text().text().toLower() == lower) return node->id();
    }
    return std::nullopt;
}

std::optional<QString> EditorBlockReveal::findBlockForTaskText(const QString& text) const {
    docedit::Document* document = context_.document();
    if (!document || text.isEmpty()) return std::nullopt;
    const QString wanted = text.trimmed();
    const QString prefix = wanted.size() <= 20 ? wanted : wanted.left(20);
    for (const auto& node : document->nodes()) {
        const auto* t = docedit::asText(node);
        if (!t) continue;
        const QString body = QString(t->text().text()).remove(QChar(0x200B)).trimmed();
        if (body.isEmpty()) continue;
        if (body.contains(wanted) || body.contains(prefix)) return node->id();
    }
    return std::nullopt;
}

std::optional<QString> EditorBlockReveal::findHeadingByIndex(int index) const {
    docedit::Document* document = context_.document();
    if (!document) return std::nullopt;
    const int wanted = std::max(0, index);
    int seen = 0;
    for (const auto& node : document->nodes()) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
        if (!p || !EditorMarkdownReactions::headingLevelOf(*p)) continue;
        if (seen++ == wanted) return node->id();
    }
    return std::nullopt;
}

void EditorBlockReveal::revealBlock(const QString& nodeId) {
    // The state runs its frame callbacks while it and its parts live.
    context_.addPostFrameCallback([this, nodeId] {
        docedit::Document* document = context_.document();
        if (!context_.mounted() || !document) return;
        const docedit::NodePtr node = document->nodeById(nodeId);
        if (!node) return;
        host_.focusEditor();
        const docedit::DocumentPosition at = docedit::asText(node)
                                                 ? docedit::DocumentPosition::text(nodeId, 0)
                                                 : docedit::DocumentPosition{nodeId, docedit::NodePosition::upstream()};
        context_.execute({docedit::request<docedit::ChangeSelectionRequest>(docedit::DocumentSelection::collapsed(at),
                                                                            docedit::reason::kUserInteraction)});
        EditorScrollPort* scroll = context_.scrollPort();
        EditorLayoutPort* layout = context_.layoutPort();
        if (!scroll || !scroll->hasPosition() || !layout) return;
        const auto rect = layout->rectForPosition(at);
        if (!rect) return;
        const double target = std::clamp(rect->top() - 60, 0.0, std::max(0.0, scroll->maxExtent()));
        scroll->animateTo(target, 300);
    });
    context_.requestFrame();
}

void EditorBlockReveal::scrollToBlockById(const QString& id) {
    if (const auto target = findBlockForScrollId(id)) revealBlock(*target);
}

void EditorBlockReveal::scrollToTaskByText(const QString& text) {
    if (const auto target = findBlockForTaskText(text)) revealBlock(*target);
}

void EditorBlockReveal::scrollToHeaderByIndex(int index) {
    if (const auto target = findHeadingByIndex(index)) revealBlock(*target);
}
