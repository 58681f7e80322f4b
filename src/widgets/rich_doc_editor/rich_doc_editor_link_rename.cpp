// After a note is renamed, the open document's wiki links follow the new title.
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include "core/doc_codec/codec_chars.h"
#include "widgets/rich_doc_editor/editor_context.h"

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

void EditorLinks::updateWikiLinkTargets(const QString& oldTitle, const QString& newTitle) {
    using namespace detail_rich_doc_editor_wiki_rename;
    docedit::Document* document = context_.document();
    if (!document || !context_.mounted() || oldTitle == newTitle) return;
    const QString oldLower = oldTitle.toLower();
    const QList<docedit::NodePtr> list = document->nodes();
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
        document->replaceNode(node->id(), replaced);
    }
    context_.markEdited();
    context_.emitDraft(QStringLiteral("updateWikiLinkTargets"));
}
