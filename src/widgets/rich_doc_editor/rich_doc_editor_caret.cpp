// Where the caret is and what kind of block holds it, and the guard that
// keeps it out of the virtual header and footer and off hidden characters.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"

namespace detail_rich_doc_editor_caret {

QString qvBlockType(const docedit::DocumentNode& node) {
    return doc_codec::metaString(node, QStringLiteral("qvBlockType")).value_or(QString());
}

// Rules and blocks the caret cannot rest in after a cut.
bool refusesCaret(const RichDocEditorState& s, const docedit::ParagraphNode& p) {
    if (s.isHrNode(p)) return true;
    static const QStringList kinds = {QStringLiteral("asset"), QStringLiteral("math_block"), QStringLiteral("diagram")};
    return kinds.contains(qvBlockType(p));
}

}  // namespace detail_rich_doc_editor_caret

std::optional<RichDocEditorState::ParagraphCtx> RichDocEditorState::paragraphCtx() const {
    if (!composer_ || !document_) return std::nullopt;
    const auto& sel = composer_->selection();
    if (!sel) return std::nullopt;
    auto node = std::dynamic_pointer_cast<const docedit::ParagraphNode>(document_->nodeById(sel->extent.nodeId));
    if (!node || !sel->extent.position.isText()) return std::nullopt;
    const int extent = sel->extent.position.offset;
    if (sel->base.nodeId != sel->extent.nodeId) return ParagraphCtx{node, extent, extent, true};
    if (!sel->base.position.isText()) return std::nullopt;
    const int base = sel->base.position.offset;
    const int start = std::min(base, extent);
    const int end = std::max(base, extent);
    return ParagraphCtx{node, start, end, start == end};
}

bool RichDocEditorState::isCodeBlockNode(const docedit::ParagraphNode& p) {
    return detail_rich_doc_editor_caret::qvBlockType(p) == QStringLiteral("code_block");
}

bool RichDocEditorState::isAtomicParagraphNode(const docedit::ParagraphNode& p) const {
    if (isHrNode(p)) return true;
    static const QStringList kinds = {QStringLiteral("hr"),      QStringLiteral("asset"),
                                      QStringLiteral("math_block"), QStringLiteral("code_block"),
                                      QStringLiteral("diagram"), QStringLiteral("canvas"),
                                      QStringLiteral("ink_canvas")};
    return kinds.contains(detail_rich_doc_editor_caret::qvBlockType(p));
}

bool RichDocEditorState::isEmbeddedBlockNode(const docedit::NodePtr& node) {
    if (!node) return false;
    if (docedit::nodeAs<docedit::ImageNode>(node)) return true;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return false;
    if (p->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("diagram"))) return true;
    const QString kind = detail_rich_doc_editor_caret::qvBlockType(*p);
    return kind == QStringLiteral("canvas") || kind == QStringLiteral("ink_canvas");
}

bool RichDocEditorState::isCaretInStructuralBlock() const {
    if (!composer_ || !document_ || !composer_->selection()) return false;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document_->nodeById(composer_->selection()->extent.nodeId));
    if (!p) return false;
    const QString kind = detail_rich_doc_editor_caret::qvBlockType(*p);
    return kind == QStringLiteral("code_block") || kind == QStringLiteral("math_block") ||
           kind == QStringLiteral("diagram") ||
           p->metaIsAttribution(QStringLiteral("blockType"), doc_codec::ids::kBlockquote);
}

std::shared_ptr<const docedit::ParagraphNode> RichDocEditorState::nearestCaretParagraph(int index) const {
    if (!document_ || document_->isEmpty()) return nullptr;
    const int n = document_->nodeCount();
    index = std::clamp(index, 0, n - 1);
    auto paragraphAt = [this](int i) {
        return std::dynamic_pointer_cast<const docedit::ParagraphNode>(document_->nodeAt(i));
    };
    for (int i = index; i < n; ++i) {
        if (auto p = paragraphAt(i); p && !detail_rich_doc_editor_caret::refusesCaret(*this, *p)) return p;
    }
    for (int i = index - 1; i >= 0; --i) {
        if (auto p = paragraphAt(i); p && !detail_rich_doc_editor_caret::refusesCaret(*this, *p)) return p;
    }
    for (int i = 0; i < n; ++i) {
        if (auto p = paragraphAt(i)) return p;
    }
    return nullptr;
}

bool RichDocEditorState::isHiddenCharacterAt(const docedit::AttributedText& text, int offset) {
    if (offset < 0 || offset >= text.length()) return false;
    if (text.text().at(offset).unicode() == doc_codec::kSentinelMath) return true;
    // By id: every wiki-syntax instance is distinct, so equality would miss them.
    const QStringList& hidden = doc_codec::hiddenAttributionIds();
    for (const auto& a : text.attributionsAt(offset)) {
        if (hidden.contains(a->id())) return true;
    }
    return false;
}

void RichDocEditorState::guardCursorAgainstHiddenZones() {
    if (guardingSelection_ || !composer_ || !document_) return;
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    };
    const auto sel = composer_->selection();
    if (sel && sel->extent.nodeId == blocks::kVirtualHeaderId) {
        Guard g(guardingSelection_);
        if (params_.onFocusTitleAtEnd) {
            params_.onFocusTitleAtEnd();
        } else if (auto first = getFirstBodyPosition()) {
            composer_->setSelection(docedit::DocumentSelection::collapsed(*first));
        }
        return;
    }
    if (sel && sel->extent.nodeId == blocks::kVirtualFooterId) {
        Guard g(guardingSelection_);
        if (auto last = getLastBodyPosition()) composer_->setSelection(docedit::DocumentSelection::collapsed(*last));
        return;
    }
    if (suppressEditorCaret_) {
        if (sel) {
            Guard g(guardingSelection_);
            clearSelection();
        }
        lastGuardedSelection_.reset();
        return;
    }
    if (!sel) {
        lastGuardedSelection_.reset();
        return;
    }
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document_->nodeById(sel->extent.nodeId));
    if (!sel->isCollapsed() || !p || !sel->extent.position.isText()) {
        lastGuardedSelection_ = sel;
        return;
    }
    const auto& text = p->text();
    const int o = sel->extent.position.offset;
    const int len = text.length();
    if (!isHiddenCharacterAt(text, o)) {
        lastGuardedSelection_ = sel;
        return;
    }
    int b = o;
    while (b > 0 && isHiddenCharacterAt(text, b - 1)) --b;
    int c = o;
    while (c < len && isHiddenCharacterAt(text, c)) ++c;
    std::optional<int> previous;
    if (lastGuardedSelection_ && lastGuardedSelection_->isCollapsed() &&
        lastGuardedSelection_->extent.nodeId == p->id() && lastGuardedSelection_->extent.position.isText()) {
        previous = lastGuardedSelection_->extent.position.offset;
    }
    const int target = previous ? (o < *previous ? b : c) : (o - b < c - o ? b : c);
    if (target != o) {
        Guard g(guardingSelection_);
        composer_->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(p->id(), target)));
        return;
    }
    if (len == 0) {
        lastGuardedSelection_ = sel;
        return;
    }
    // Stuck at the front of a hidden run inside a wiki link: take the link whole.
    const int at = std::clamp(o, 0, len - 1);
    if (auto span = text.spanWithIdAt(at, QStringLiteral("wiki_link")); span && span->start < o && o <= span->end) {
        Guard g(guardingSelection_);
        composer_->setSelection(docedit::DocumentSelection{docedit::DocumentPosition::text(p->id(), span->start),
                                                           docedit::DocumentPosition::text(p->id(), span->end + 1)});
        return;
    }
    lastGuardedSelection_ = sel;
}

bool RichDocEditorState::isPositionInEditableContent(const QPointF& global) const {
    if (!layoutPort_ || !layoutPort_->editorGlobalRect()) return false;
    const auto nearest = layoutPort_->positionAtGlobal(global);
    if (nearest && nearest->nodeId == blocks::kVirtualHeaderId) return false;
    const auto header = layoutPort_->nodeGlobalRect(blocks::kVirtualHeaderId);
    if (!header) return true;
    return global.y() >= header->bottom();
}
