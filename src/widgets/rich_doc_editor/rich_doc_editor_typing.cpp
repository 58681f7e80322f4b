// The one path that rewrites a paragraph's text (a rule, a formula, a quote
// or a heading when the text asks for one), and the typing styles read from
// the text before the caret.
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/inline_styling.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown_reactions.h"

namespace detail_rich_doc_editor_typing {

using namespace docedit;

const QString kQvBlockType = QStringLiteral("qvBlockType");
const QString kBlockType = QStringLiteral("blockType");
const QString kHeadingLevel = QStringLiteral("qvHeadingLevel");

bool isHeadingBodyId(const QString& id) {
    return id.size() == 7 && id.startsWith(u'h') && id.endsWith(QStringLiteral("_body")) && id.at(1) >= u'1' &&
           id.at(1) <= u'6';
}

bool isLink(const Attribution& a) { return a.id() == QStringLiteral("link") || a.id() == QStringLiteral("wiki_link"); }

}  // namespace detail_rich_doc_editor_typing

EditorTyping::EditorTyping(EditorContext& context, EditorTypingHost& host) : context_(context), host_(host) {}

void EditorTyping::setParagraphText(const docedit::ParagraphNode& paragraph, const QString& newText,
                                          const SetParagraphTextOptions& options) {
    using namespace detail_rich_doc_editor_typing;
    if (!context_.document() || !context_.composer()) return;
    const QString id = paragraph.id();
    const int index = context_.document()->indexOf(id);
    if (index < 0) return;
    if (options.recordHistory && host_.history().undoPhase() != UndoPhase::Restoring)
        host_.history().pushHistorySnapshot(QStringLiteral("_setParagraphText"));

    const auto& old = paragraph.text();
    auto carries = [&old](const QString& attributionId) {
        for (const auto& s : old.spans()) {
            if (s.attribution->id() == attributionId) return true;
        }
        return false;
    };
    const QString oldTrimmed = doc_codec::codecTrimmed(old.text());
    // A code block's text is code whatever marks it carries.
    const bool codeFence = isCodeBlockNode(paragraph) || carries(doc_codec::ids::kCodeBlock) ||
                           (old.isEmpty() && carries(QStringLiteral("code_block_placeholder"))) ||
                           oldTrimmed == QStringLiteral("```");
    const bool latexFence = carries(doc_codec::ids::kLatexBlock) || oldTrimmed == QStringLiteral("$$");
    const bool inFence = codeFence || latexFence;
    const bool ruleState = !old.isEmpty() && carries(doc_codec::ids::kHrLine);
    std::optional<int> level;
    if (!old.isEmpty()) {
        for (int l = 1; l <= 6 && !level; ++l) {
            if (carries(doc_codec::headingBodyAttr(l))) level = l;
        }
    }
    const QString trimmedNew = doc_codec::codecTrimmed(newText);

    // The rewrite changes the document directly: its own change runs no
    // reactions, but the draft must still learn of it.
    struct Rewriting {
        EditorTyping& t;
        explicit Rewriting(EditorTyping& typing) : t(typing) { t.rewritingParagraph_ = true; }
        ~Rewriting() {
            t.rewritingParagraph_ = false;
            t.host_.drafts().markMdDirty();
        }
    };
    auto putInPlace = [this, id, index](docedit::NodePtr node) {
        Rewriting r(*this);
        context_.document()->deleteNode(id);
        context_.document()->insertNodeAt(index, std::move(node));
    };
    auto caretToFollowing = [this, index](bool alsoAfterMath) {
        auto next = context_.document()->nodeAt(index + 1);
        const auto* np = docedit::nodeAs<docedit::ParagraphNode>(next);
        const bool needsNew =
            !np || (alsoAfterMath && np->metaIsAttribution(kBlockType, QStringLiteral("math_block")));
        if (needsNew) {
            Rewriting r(*this);
            next = std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(),
                                                            docedit::AttributedText(doc_codec::kZwsp));
            context_.document()->insertNodeAt(index + 1, next);
        }
        context_.composer()->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(next->id(), 0)));
    };

    if (!inFence && options.allowBlockAutoConvert &&
        (ruleState || doc_codec::codecPattern(QStringLiteral("hr_text")).match(trimmedNew).hasMatch())) {
        docedit::AttributedText rule(doc_codec::kRuleText);
        rule.addAttribution(docedit::named(doc_codec::ids::kHrLine), 0, rule.length() - 1);
        docedit::Metadata meta = paragraph.metadata();
        meta.insert(kQvBlockType, QStringLiteral("hr"));
        putInPlace(std::make_shared<docedit::ParagraphNode>(id, rule, meta));
        context_.requestRebuild();
        caretToFollowing(false);
        return;
    }
    if (!inFence && options.allowBlockAutoConvert) {
        const auto m = doc_codec::codecPattern(QStringLiteral("block_formula")).match(trimmedNew);
        if (m.hasMatch()) {
            QString formula = doc_codec::codecTrimmed(m.captured(1));
            if (formula.isEmpty()) formula = doc_codec::kZwsp;
            docedit::Metadata meta;
            meta.insert(kBlockType, QVariant::fromValue(docedit::named(QStringLiteral("math_block"))));
            meta.insert(kQvBlockType, QStringLiteral("math_block"));
            putInPlace(std::make_shared<docedit::ParagraphNode>(id, docedit::AttributedText(formula), meta));
            context_.requestRebuild();
            caretToFollowing(true);
            host_.drafts().emitDraftNowFromDoc(QStringLiteral("pasteBlockMath"));
            return;
        }
    }

    docedit::Metadata meta = paragraph.metadata();
    int shift = 0;
    QString text = newText;
    if (!inFence && options.allowMdPrefixAutoConvert) {
        bool quoted = false;
        if (!doc_codec::blockTypeIs(paragraph, doc_codec::ids::kBlockquote)) {
            const auto m = doc_codec::codecPattern(QStringLiteral("prefix_quote")).match(text);
            if (m.hasMatch()) {
                quoted = true;
                meta.insert(kBlockType, QVariant::fromValue(docedit::named(doc_codec::ids::kBlockquote)));
                shift = -int(m.capturedLength(1) + m.capturedLength(2) + m.capturedLength(3));
                text = m.captured(4).isEmpty() ? doc_codec::kZwsp : m.captured(4);
            }
        }
        if (!quoted) {
            const auto m = doc_codec::codecPattern(QStringLiteral("prefix_heading")).match(text);
            if (m.hasMatch()) {
                const int l = std::clamp(int(m.capturedLength(2)), 1, 6);
                meta.insert(kHeadingLevel, l);
                shift = -int(m.capturedLength(1) + l + m.capturedLength(3));
                text = m.captured(4).isEmpty() ? doc_codec::kZwsp : m.captured(4);
                level = l;
            }
        }
    }
    docedit::AttributedText styled = inFence ? docedit::AttributedText(text) : doc_codec::toDisplayWithStyling(text);
    const int len = styled.length();
    if (inFence && len > 0) {
        if (codeFence) {
            styled.addAttribution(docedit::named(doc_codec::ids::kCodeBlock), 0, len - 1);
            if (doc_codec::codecTrimmed(text) == QStringLiteral("```"))
                styled.addAttribution(docedit::named(QStringLiteral("code_fence_marker")), 0, len - 1);
        } else {
            styled.addAttribution(docedit::named(doc_codec::ids::kLatexBlock), 0, len - 1);
        }
    } else if (!inFence && level && len > 0) {
        styled.addAttribution(EditorMarkdownReactions::headingBodyAttrForLevel(*level), 0, len - 1, true);
    }
    putInPlace(std::make_shared<docedit::ParagraphNode>(id, styled, meta));
    context_.requestRebuild();

    auto moved = [&](const docedit::DocumentPosition& p, int by) {
        if (p.nodeId != id || !p.position.isText()) return p;
        return docedit::DocumentPosition::text(id, std::clamp(p.position.offset + by, 0, len));
    };
    if (options.explicitSelectionAfterEdit) {
        const auto& e = *options.explicitSelectionAfterEdit;
        context_.composer()->setSelection(docedit::DocumentSelection{moved(e.base, shift), moved(e.extent, shift)});
        return;
    }
    if (options.suppressCaretRestoreOnce || !context_.composer()->selection()) return;
    const auto current = *context_.composer()->selection();
    const docedit::DocumentSelection restored{moved(current.base, 0), moved(current.extent, 0)};
    docedit::DocumentComposer* composer = context_.composer();
    context_.addPostFrameCallback([this, composer, restored] {
        if (context_.mounted() && context_.composer() == composer) context_.composer()->setSelection(restored);
    });
}

void EditorTyping::syncComposerStylesAtCaret() {
    using namespace detail_rich_doc_editor_typing;
    if (!context_.composer() || !context_.document()) return;
    const auto& sel = context_.composer()->selection();
    if (!sel || !sel->isCollapsed()) return;
    const auto node = context_.document()->nodeById(sel->extent.nodeId);
    const auto* paragraph = docedit::nodeAs<docedit::ParagraphNode>(node);
    const auto level = paragraph ? EditorMarkdownReactions::headingLevelOf(*paragraph) : std::nullopt;
    if (!level) dropHeadingBodyStylesFromComposerPreferences();
    const auto* t = docedit::asText(node);
    if (!t || !sel->extent.position.isText()) return;
    const auto& text = t->text();
    if (text.isEmpty()) {
        clearInlineFormattingFromPreferences();
        return;
    }
    const int o = std::clamp(sel->extent.position.offset, 0, text.length());
    docedit::AttributionList s = text.attributionsAt(o > 0 ? o - 1 : 0);
    const bool hasLink = std::any_of(s.begin(), s.end(), [](const auto& a) { return isLink(*a); });
    if (o > 0 && hasLink) {
        const auto here = o < text.length() ? text.attributionsAt(o) : docedit::AttributionList();
        const bool linkContinues = std::any_of(here.begin(), here.end(), [](const auto& a) { return isLink(*a); });
        if (o == text.length() || !linkContinues) s.removeIf([](const auto& a) { return isLink(*a); });
    }
    if (level) {
        s.removeIf([](const auto& a) { return isHeadingBodyId(a->id()); });
        s.append(EditorMarkdownReactions::headingBodyAttrForLevel(*level));
    }
    static const QStringList kept = {QStringLiteral("bold"),          QStringLiteral("italics"),
                                     QStringLiteral("underline"),     QStringLiteral("strikethrough"),
                                     QStringLiteral("list_ul"),       QStringLiteral("list_ol"),
                                     QStringLiteral("todo_unchecked"), QStringLiteral("todo_checked")};
    docedit::AttributionList styles;
    for (const auto& a : s) {
        if (kept.contains(a->id()) || isHeadingBodyId(a->id()) || isLink(*a)) styles.append(a);
    }
    context_.composer()->setTypingStyles(styles);
}

void EditorTyping::clearInlineFormattingFromPreferences() {
    using namespace detail_rich_doc_editor_typing;
    if (!context_.composer() || context_.composer()->typingStyles().isEmpty()) return;
    static const QStringList inlineIds = {QStringLiteral("bold"),          QStringLiteral("italics"),
                                          QStringLiteral("underline"),     QStringLiteral("strikethrough"),
                                          QStringLiteral("inline_code"),   QStringLiteral("superscript"),
                                          QStringLiteral("subscript")};
    docedit::AttributionList kept;
    for (const auto& a : context_.composer()->typingStyles()) {
        if (!inlineIds.contains(a->id()) && !isHeadingBodyId(a->id()) && !isLink(*a)) kept.append(a);
    }
    if (kept.size() != context_.composer()->typingStyles().size()) context_.composer()->setTypingStyles(kept);
}

void EditorTyping::dropHeadingBodyStylesFromComposerPreferences() {
    using namespace detail_rich_doc_editor_typing;
    if (!context_.composer()) return;
    docedit::AttributionList kept = context_.composer()->typingStyles();
    kept.removeIf([](const auto& a) { return isHeadingBodyId(a->id()); });
    context_.composer()->setTypingStyles(kept);
}
