// After a note is renamed, the open document's wiki links follow the new
// title; and the finders behind "scroll to block", "to task" and "to
// heading", which put the caret on the block and bring it into view.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace detail_rich_doc_editor_wiki_rename {

const QString kBlockType = QStringLiteral("blockType");

QVariant kindValue(const QString& id) { return QVariant::fromValue(docedit::named(id)); }

const docedit::WikiLinkAttribution* wikiOf(const docedit::AttributionSpan& span) {
    return dynamic_cast<const docedit::WikiLinkAttribution*>(span.attribution.get());
}

// The part of a target after the old title ("#Intro", "#^abc"), or none when
// the target does not point at the old title.
std::optional<QString> suffixFor(const QString& target, const QString& oldLower) {
    const QString lower = target.toLower();
    if (lower == oldLower) return QString();
    if (lower.startsWith(oldLower + QLatin1Char('#'))) return target.mid(oldLower.size());
    return std::nullopt;
}

// Title spans take the new title as text. Attributions that covered a whole
// old title cover the whole new one; the rest of the text is copied with its
// spans and placeholders.
docedit::AttributedText replaceTitleSpans(const docedit::AttributedText& text,
                                          QList<docedit::AttributionSpan> titles, const QString& newTitle) {
    std::sort(titles.begin(), titles.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    const QList<docedit::AttributionSpan> all = text.length() ? text.spansIn(0, text.length() - 1)
                                                              : QList<docedit::AttributionSpan>();
    docedit::AttributedText out;
    int from = 0;
    for (const auto& title : titles) {
        if (title.start < from) continue;  // overlapping spans: the first wins
        out.append(text.copy(from, title.start));
        docedit::AttributedText piece(newTitle);
        if (!newTitle.isEmpty()) {
            for (const auto& span : all) {
                if (span.start > title.start || span.end < title.end) continue;
                try {
                    piece.addAttribution(span.attribution, 0, int(newTitle.size()) - 1);
                } catch (const docedit::IncompatibleAttributionError&) {
                }
            }
        }
        out.append(piece);
        from = title.end + 1;
    }
    out.append(text.copy(from, text.length()));
    return out;
}

}  // namespace detail_rich_doc_editor_wiki_rename

void RichDocEditorState::updateWikiLinkTargets(const QString& oldTitle, const QString& newTitle) {
    using namespace detail_rich_doc_editor_wiki_rename;
    if (!document_ || !mounted_ || oldTitle == newTitle) return;
    const QString oldLower = oldTitle.toLower();
    const QList<docedit::NodePtr> list = document_->nodes();
    for (const docedit::NodePtr& node : list) {
        const auto* textNode = docedit::asText(node);
        const bool paragraph = docedit::nodeAs<docedit::ParagraphNode>(node) != nullptr;
        const bool task = docedit::nodeAs<docedit::TaskNode>(node) != nullptr;
        const bool listItem = docedit::nodeAs<docedit::ListItemNode>(node) != nullptr;
        if (!textNode || !(paragraph || task || listItem) || textNode->text().isEmpty()) continue;
        const docedit::AttributedText& text = textNode->text();
        QList<docedit::AttributionSpan> titles;
        bool any = false;
        for (const auto& span : text.spansIn(0, text.length() - 1)) {
            const auto* wiki = wikiOf(span);
            if (!wiki || !suffixFor(wiki->target(), oldLower)) continue;
            any = true;
            if (text.text().mid(span.start, span.end - span.start + 1).toLower() == oldLower) titles << span;
        }
        if (!any) continue;
        docedit::AttributedText next = titles.isEmpty() ? text : replaceTitleSpans(text, titles, newTitle);
        // Every link to the old title, label or title, now points at the new
        // one, keeping its heading or block part.
        for (const auto& span : next.spansIn(0, next.length() - 1)) {
            const auto* wiki = wikiOf(span);
            if (!wiki) continue;
            const auto suffix = suffixFor(wiki->target(), oldLower);
            if (!suffix) continue;
            next.removeAttribution(span.attribution, span.start, span.end);
            try {
                next.addAttribution(std::make_shared<docedit::WikiLinkAttribution>(newTitle + *suffix), span.start,
                                    span.end);
            } catch (const docedit::IncompatibleAttributionError&) {
            }
        }
        docedit::Metadata meta = node->metadata();
        if (paragraph && !meta.contains(kBlockType)) meta.insert(kBlockType, kindValue(doc_codec::ids::kParagraph));
        if (task) meta.insert(kBlockType, kindValue(QStringLiteral("task")));
        if (listItem) meta.insert(kBlockType, kindValue(QStringLiteral("listItem")));
        const docedit::NodePtr replaced = textNode->withText(next)->withMetadata(meta);
        // Straight into the node list: a rename is no edit of the user's.
        document_->replaceNode(node->id(), replaced);
    }
    drafts_->setDraftDirty(true);
    drafts_->emitDraftNowFromDoc(QStringLiteral("updateWikiLinkTargets"));
}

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
