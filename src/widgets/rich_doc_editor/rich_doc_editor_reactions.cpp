// What the editor installs to hear each change of its document and each move
// of the caret (the Markdown reactions are a part of their own), the
// paragraph rewrite many commands use, and the typing styles read from the
// text before the caret.
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/inline_styling.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown_reactions.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"

namespace detail_rich_doc_editor_reactions {

using namespace docedit;

const QString kQvBlockType = QStringLiteral("qvBlockType");
const QString kBlockType = QStringLiteral("blockType");
const QString kHeadingLevel = QStringLiteral("qvHeadingLevel");

bool isHeadingBodyId(const QString& id) {
    return id.size() == 7 && id.startsWith(u'h') && id.endsWith(QStringLiteral("_body")) && id.at(1) >= u'1' &&
           id.at(1) <= u'6';
}

bool isLink(const Attribution& a) { return a.id() == QStringLiteral("link") || a.id() == QStringLiteral("wiki_link"); }

// Text typed into a block that holds only the empty stand-in replaces it,
// keeping the stand-in's marks (heading body, code block).
class FillEmptyStandInCommand : public EditCommand {
public:
    FillEmptyStandInCommand(QString id, QString text, AttributionList attributions)
        : id_(std::move(id)), text_(std::move(text)), attributions_(std::move(attributions)) {}
    QString name() const override { return QStringLiteral("FillEmptyStandInCommand"); }
    void execute(CommandContext& ctx) override {
        const auto* t = asText(ctx.document.nodeById(id_));
        if (!t) return;
        AttributedText text(text_);
        AttributionList marks = attributions_;
        for (const auto& a : t->text().attributionsAt(0)) {
            if (!containsAttribution(marks, a)) marks.append(a);
        }
        for (const auto& a : marks) {
            if (!text.isEmpty()) text.tryAddAttribution(a, 0, text.length() - 1);
        }
        ctx.document.replaceNode(id_, t->withText(text));
        ctx.composer.setSelection(DocumentSelection::collapsed(DocumentPosition::text(id_, text.length())),
                                  reason::kContentChange);
    }

private:
    QString id_;
    QString text_;
    AttributionList attributions_;
};

RequestHandler fillEmptyStandInHandler(Document* doc) {
    return [doc](const EditRequest& r) -> CommandPtr {
        const auto* insert = dynamic_cast<const InsertTextRequest*>(&r);
        if (!insert || insert->text.isEmpty() || !insert->at.position.isText()) return nullptr;
        const auto* t = asText(doc->nodeById(insert->at.nodeId));
        if (!t || t->text().text() != doc_codec::kZwsp) return nullptr;
        return std::make_unique<FillEmptyStandInCommand>(insert->at.nodeId, insert->text, insert->attributions);
    };
}

}  // namespace detail_rich_doc_editor_reactions

std::optional<int> RichDocEditorState::headingLevelOf(const docedit::DocumentNode& node) {
    return EditorMarkdownReactions::headingLevelOf(node);
}

docedit::AttributionPtr RichDocEditorState::headingBodyAttrForLevel(int level) {
    return EditorMarkdownReactions::headingBodyAttrForLevel(level);
}

void RichDocEditorState::installTypingListeners() {
    documentConnections_ << connect(document_.get(), &docedit::Document::changed, this,
                                    [this] { parts_->markdownReactions_->onDocumentChange(); });
    if (editor_) editor_->prependHandler(detail_rich_doc_editor_reactions::fillEmptyStandInHandler(document_.get()));
}

void RichDocEditorState::installSelectionListeners() {
    if (!composer_) return;
    documentConnections_ << connect(composer_.get(), &docedit::DocumentComposer::selectionChanged, this, [this] {
        parts_->caret_->guardCursorAgainstHiddenZones();
        syncComposerStylesAtCaret();
        parts_->slashMenu_->checkForSlashCommandTrigger();
        parts_->links_->checkForWikiLinkTrigger();
    });
}

void RichDocEditorState::setParagraphText(const docedit::ParagraphNode& paragraph, const QString& newText,
                                          const SetParagraphTextOptions& options) {
    using namespace detail_rich_doc_editor_reactions;
    if (!document_ || !composer_) return;
    const QString id = paragraph.id();
    const int index = document_->indexOf(id);
    if (index < 0) return;
    if (options.recordHistory && parts_->history_->undoPhase() != UndoPhase::Restoring)
        parts_->history_->pushHistorySnapshot(QStringLiteral("_setParagraphText"));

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
        RichDocEditorState& s;
        explicit Rewriting(RichDocEditorState& st) : s(st) { s.rewritingParagraph_ = true; }
        ~Rewriting() {
            s.rewritingParagraph_ = false;
            s.drafts().markMdDirty();
        }
    };
    auto putInPlace = [this, id, index](docedit::NodePtr node) {
        Rewriting r(*this);
        document_->deleteNode(id);
        document_->insertNodeAt(index, std::move(node));
    };
    auto caretToFollowing = [this, index](bool alsoAfterMath) {
        auto next = document_->nodeAt(index + 1);
        const auto* np = docedit::nodeAs<docedit::ParagraphNode>(next);
        const bool needsNew =
            !np || (alsoAfterMath && np->metaIsAttribution(kBlockType, QStringLiteral("math_block")));
        if (needsNew) {
            Rewriting r(*this);
            next = std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(),
                                                            docedit::AttributedText(doc_codec::kZwsp));
            document_->insertNodeAt(index + 1, next);
        }
        composer_->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(next->id(), 0)));
    };

    if (!inFence && options.allowBlockAutoConvert &&
        (ruleState || doc_codec::codecPattern(QStringLiteral("hr_text")).match(trimmedNew).hasMatch())) {
        docedit::AttributedText rule(doc_codec::kRuleText);
        rule.addAttribution(docedit::named(doc_codec::ids::kHrLine), 0, rule.length() - 1);
        docedit::Metadata meta = paragraph.metadata();
        meta.insert(kQvBlockType, QStringLiteral("hr"));
        putInPlace(std::make_shared<docedit::ParagraphNode>(id, rule, meta));
        if (mounted_) Q_EMIT rebuildRequested();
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
            if (mounted_) Q_EMIT rebuildRequested();
            caretToFollowing(true);
            parts_->drafts_->emitDraftNowFromDoc(QStringLiteral("pasteBlockMath"));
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
        styled.addAttribution(headingBodyAttrForLevel(*level), 0, len - 1, true);
    }
    putInPlace(std::make_shared<docedit::ParagraphNode>(id, styled, meta));
    if (mounted_) Q_EMIT rebuildRequested();

    auto moved = [&](const docedit::DocumentPosition& p, int by) {
        if (p.nodeId != id || !p.position.isText()) return p;
        return docedit::DocumentPosition::text(id, std::clamp(p.position.offset + by, 0, len));
    };
    if (options.explicitSelectionAfterEdit) {
        const auto& e = *options.explicitSelectionAfterEdit;
        composer_->setSelection(docedit::DocumentSelection{moved(e.base, shift), moved(e.extent, shift)});
        return;
    }
    if (options.suppressCaretRestoreOnce || !composer_->selection()) return;
    const auto current = *composer_->selection();
    const docedit::DocumentSelection restored{moved(current.base, 0), moved(current.extent, 0)};
    docedit::DocumentComposer* composer = composer_.get();
    addPostFrameCallback([this, composer, restored] {
        if (mounted_ && composer_.get() == composer) composer_->setSelection(restored);
    });
}

void RichDocEditorState::syncComposerStylesAtCaret() {
    using namespace detail_rich_doc_editor_reactions;
    if (!composer_ || !document_) return;
    const auto& sel = composer_->selection();
    if (!sel || !sel->isCollapsed()) return;
    const auto node = document_->nodeById(sel->extent.nodeId);
    const auto* paragraph = docedit::nodeAs<docedit::ParagraphNode>(node);
    const auto level = paragraph ? headingLevelOf(*paragraph) : std::nullopt;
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
        s.append(headingBodyAttrForLevel(*level));
    }
    static const QStringList kept = {QStringLiteral("bold"),          QStringLiteral("italics"),
                                     QStringLiteral("underline"),     QStringLiteral("strikethrough"),
                                     QStringLiteral("list_ul"),       QStringLiteral("list_ol"),
                                     QStringLiteral("todo_unchecked"), QStringLiteral("todo_checked")};
    docedit::AttributionList styles;
    for (const auto& a : s) {
        if (kept.contains(a->id()) || isHeadingBodyId(a->id()) || isLink(*a)) styles.append(a);
    }
    composer_->setTypingStyles(styles);
}

void RichDocEditorState::clearInlineFormattingFromPreferences() {
    using namespace detail_rich_doc_editor_reactions;
    if (!composer_ || composer_->typingStyles().isEmpty()) return;
    static const QStringList inlineIds = {QStringLiteral("bold"),          QStringLiteral("italics"),
                                          QStringLiteral("underline"),     QStringLiteral("strikethrough"),
                                          QStringLiteral("inline_code"),   QStringLiteral("superscript"),
                                          QStringLiteral("subscript")};
    docedit::AttributionList kept;
    for (const auto& a : composer_->typingStyles()) {
        if (!inlineIds.contains(a->id()) && !isHeadingBodyId(a->id()) && !isLink(*a)) kept.append(a);
    }
    if (kept.size() != composer_->typingStyles().size()) composer_->setTypingStyles(kept);
}

void RichDocEditorState::dropHeadingBodyStylesFromComposerPreferences() {
    using namespace detail_rich_doc_editor_reactions;
    if (!composer_) return;
    docedit::AttributionList kept = composer_->typingStyles();
    kept.removeIf([](const auto& a) { return isHeadingBodyId(a->id()); });
    composer_->setTypingStyles(kept);
}
