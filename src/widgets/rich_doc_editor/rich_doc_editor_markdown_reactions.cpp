// The Markdown typing shortcuts and the marks that stay continuous while
// typing, run after the caret's paragraph changed.
#include "widgets/rich_doc_editor/rich_doc_editor_markdown_reactions.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/inline_styling.h"
#include "core/doc_codec/legacy_normalization.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/composer.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_context.h"

#include <algorithm>

namespace detail_rich_doc_editor_markdown_reactions {

using namespace docedit;

const QString kBlockType = QStringLiteral("blockType");
const QString kHeadingLevel = QStringLiteral("qvHeadingLevel");

bool takesNoShortcuts(const DocumentNode& node) {
    const QString kind = doc_codec::metaString(node, QStringLiteral("qvBlockType")).value_or(QString());
    return kind == QStringLiteral("code_block") || kind == QStringLiteral("math_block") || kind == QStringLiteral("hr");
}

std::optional<DocumentSelection> collapsedCaretIn(const DocumentComposer& composer, const QString& nodeId) {
    const auto& sel = composer.selection();
    if (!sel || !sel->isCollapsed() || sel->extent.nodeId != nodeId || !sel->extent.position.isText())
        return std::nullopt;
    return sel;
}

RequestBatch replaceAndPlaceCaret(const QString& id, NodePtr node, int caret) {
    return RequestBatch{request<ReplaceNodeRequest>(id, std::move(node)),
                        request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(id, caret)),
                                                        reason::kUserInteraction)};
}

}  // namespace detail_rich_doc_editor_markdown_reactions

EditorMarkdownReactions::EditorMarkdownReactions(EditorContext& context, EditorMarkdownReactionsHost& host)
    : context_(context), host_(host) {}

std::optional<int> EditorMarkdownReactions::headingLevelOf(const docedit::DocumentNode& node) {
    using namespace detail_rich_doc_editor_markdown_reactions;
    if (const auto* t = dynamic_cast<const docedit::TextNode*>(&node); t && !t->text().isEmpty()) {
        for (int level = 1; level <= 6; ++level) {
            const QString id = doc_codec::headingBodyAttr(level);
            for (const auto& span : t->text().spans()) {
                if (span.attribution->id() == id) return level;
            }
        }
    }
    const QVariant v = node.meta(kHeadingLevel);
    if (!doc_codec::metaIsNumber(v)) return std::nullopt;
    return int(v.toDouble());
}

docedit::AttributionPtr EditorMarkdownReactions::headingBodyAttrForLevel(int level) {
    return docedit::named(doc_codec::headingBodyAttr(std::clamp(level, 1, 6)));
}

void EditorMarkdownReactions::onDocumentChange() {
    using namespace detail_rich_doc_editor_markdown_reactions;
    // A paragraph rewritten in place, or history being put back, runs no
    // reactions: undoing "# " must not turn it into a heading again.
    docedit::DocumentComposer* composer = context_.composer();
    docedit::Document* doc = context_.document();
    if (host_.reactionsPaused() || !composer || !doc) return;
    const auto& sel = composer->selection();
    if (!sel || !sel->isCollapsed()) return;
    const auto* first = docedit::nodeAs<docedit::ParagraphNode>(doc->nodeById(sel->extent.nodeId));
    if (!first) return;
    const QString id = first->id();
    const bool legacyLinks = doc_codec::shouldReparseLegacyLinks(first->text().text());
    host_.queueChangeReaction([this, id, legacyLinks, doc] {
        if (!context_.mounted() || context_.document() != doc) return;
        const auto paragraph = std::dynamic_pointer_cast<const docedit::ParagraphNode>(doc->nodeById(id));
        if (!paragraph) return;
        for (const auto& span : paragraph->text().spans()) {
            if (span.attribution->id() == QStringLiteral("wiki_link")) {
                host_.scheduleWikiLinkRepairIfNeeded(id);
                break;
            }
        }
        const QString raw = paragraph->text().text();
        if (!takesNoShortcuts(*paragraph)) {
            const QString trimmed = doc_codec::codecTrimmed(raw);
            if (doc_codec::codecPattern(QStringLiteral("hr_text")).match(trimmed).hasMatch()) {
                host_.rewriteParagraph(*paragraph, trimmed);
                context_.emitDraft(QStringLiteral("hr_shortcut"));
                return;
            }
        }
        const auto caret = collapsedCaretIn(*context_.composer(), id);
        if (!isApplyingMdShortcut_ && caret && !takesNoShortcuts(*paragraph)) {
            const int d = caret->extent.position.offset;
            docedit::Metadata meta = paragraph->metadata();
            auto quote = doc_codec::codecPattern(QStringLiteral("typing_quote")).match(raw);
            auto heading = doc_codec::codecPattern(QStringLiteral("typing_heading")).match(raw);
            if (quote.hasMatch() || heading.hasMatch()) {
                const auto& m = quote.hasMatch() ? quote : heading;
                docedit::AttributedText text = doc_codec::toDisplayWithStyling(m.captured(4));
                if (text.isEmpty()) text = docedit::AttributedText(doc_codec::kZwsp);
                int caretAt = 0;
                QString reason;
                if (quote.hasMatch()) {
                    meta.insert(kBlockType, QVariant::fromValue(docedit::named(doc_codec::ids::kBlockquote)));
                    meta.remove(kHeadingLevel);
                    caretAt = d - int(m.capturedLength(1) + m.capturedLength(2) + m.capturedLength(3));
                    reason = QStringLiteral("md_quote_autoconvert");
                } else {
                    const int level = std::clamp(int(m.capturedLength(2)), 1, 6);
                    if (text.length() > 0) text.addAttribution(headingBodyAttrForLevel(level), 0, text.length() - 1, true);
                    meta.insert(kHeadingLevel, level);
                    meta.remove(kBlockType);
                    caretAt = d - int(m.capturedLength(1)) - level - int(m.capturedLength(3));
                    reason = QStringLiteral("md_heading_autoconvert");
                }
                caretAt = std::clamp(caretAt, 0, text.length());
                isApplyingMdShortcut_ = true;
                context_.execute(replaceAndPlaceCaret(
                    id, std::make_shared<docedit::ParagraphNode>(id, std::move(text), std::move(meta)), caretAt));
                isApplyingMdShortcut_ = false;
                context_.emitDraft(reason);
                return;
            }
        }
        // Each continuation reads the paragraph afresh, so none undoes another.
        bool changed = false;
        if (legacyLinks) changed |= host_.normalizeLegacyLinks(id);
        changed |= host_.applyStickyWebLinkAtCaretIfNeeded(id);
        changed |= applyStickyInlineMathAtCaretIfNeeded(id);
        changed |= applyStickyHeadingBodyAtCaretIfNeeded(id);
        if (changed) context_.requestRebuild();
    });
}

bool EditorMarkdownReactions::applyStickyHeadingBodyAtCaretIfNeeded(const QString& nodeId) {
    using namespace detail_rich_doc_editor_markdown_reactions;
    if (!context_.document() || !context_.composer()) return false;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(context_.document()->nodeById(nodeId));
    const auto caret = collapsedCaretIn(*context_.composer(), nodeId);
    if (!p || !caret) return false;
    const auto level = headingLevelOf(*p);
    const int len = p->text().length();
    if (!level || len == 0) return false;
    const auto body = headingBodyAttrForLevel(*level);
    int spans = 0;
    bool whole = false;
    for (const auto& s : p->text().spans()) {
        if (!docedit::sameAttribution(s.attribution, body)) continue;
        ++spans;
        whole = s.start == 0 && s.end == len - 1;
    }
    if (spans == 1 && whole) return false;
    docedit::AttributedText text = p->text();
    text.addAttribution(body, 0, len - 1, true);
    docedit::Metadata meta = p->metadata();
    meta.insert(kHeadingLevel, *level);
    context_.execute(replaceAndPlaceCaret(nodeId, std::make_shared<docedit::ParagraphNode>(nodeId, text, meta),
                                          caret->extent.position.offset));
    return true;
}

bool EditorMarkdownReactions::applyStickyInlineMathAtCaretIfNeeded(const QString& nodeId) {
    using namespace detail_rich_doc_editor_markdown_reactions;
    if (!context_.document() || !context_.composer()) return false;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(context_.document()->nodeById(nodeId));
    const auto caret = collapsedCaretIn(*context_.composer(), nodeId);
    if (!p || !caret || p->text().isEmpty()) return false;
    const auto& t = p->text();
    const int a = caret->extent.position.offset;
    const QString& mathId = doc_codec::ids::kMathInline;
    if (a < 1 || a > t.length()) return false;
    const QChar typed = t.text().at(a - 1);
    if (typed.isSpace() || t.hasAttributionIdAt(a - 1, mathId)) return false;
    const bool before = a >= 2 && t.hasAttributionIdAt(a - 2, mathId);
    const bool after = a < t.length() && t.hasAttributionIdAt(a, mathId);
    if (!before && !after) return false;
    docedit::AttributedText text = t;
    text.addAttribution(docedit::named(mathId), a - 1, a - 1, true);
    context_.execute(
        replaceAndPlaceCaret(nodeId, std::make_shared<docedit::ParagraphNode>(nodeId, text, p->metadata()), a));
    return true;
}
