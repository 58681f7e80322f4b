// Where the caret is and what kind of block holds it, the guard that keeps it
// out of the virtual header and footer and off hidden characters, and the
// clamp a restored selection goes through.
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/composer.h"
#include "core/doc_editor/document.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace detail_rich_doc_editor_caret {

QString qvBlockType(const docedit::DocumentNode& node) {
    return doc_codec::metaString(node, QStringLiteral("qvBlockType")).value_or(QString());
}

}  // namespace detail_rich_doc_editor_caret

EditorCaret::EditorCaret(EditorContext& context, EditorCaretHost& host) : context_(context), host_(host) {}

bool EditorCaret::refusesCaret(const docedit::ParagraphNode& p) const {
    if (isHrNode(p)) return true;
    static const QStringList kinds = {QStringLiteral("asset"), QStringLiteral("math_block"), QStringLiteral("diagram")};
    return kinds.contains(detail_rich_doc_editor_caret::qvBlockType(p));
}

std::optional<EditorCaret::ParagraphCtx> EditorCaret::paragraphCtx() const {
    docedit::DocumentComposer* composer = context_.composer();
    docedit::Document* document = context_.document();
    if (!composer || !document) return std::nullopt;
    const auto& sel = composer->selection();
    if (!sel) return std::nullopt;
    auto node = std::dynamic_pointer_cast<const docedit::ParagraphNode>(document->nodeById(sel->extent.nodeId));
    if (!node || !sel->extent.position.isText()) return std::nullopt;
    const int extent = sel->extent.position.offset;
    if (sel->base.nodeId != sel->extent.nodeId) return ParagraphCtx{node, extent, extent, true};
    if (!sel->base.position.isText()) return std::nullopt;
    const int base = sel->base.position.offset;
    const int start = std::min(base, extent);
    const int end = std::max(base, extent);
    return ParagraphCtx{node, start, end, start == end};
}

QString EditorCaret::caretParagraphText() const {
    docedit::DocumentComposer* composer = context_.composer();
    docedit::Document* document = context_.document();
    if (!composer || !document || !composer->selection()) return {};
    const docedit::NodePtr node = document->nodeById(composer->selection()->extent.nodeId);
    const auto* text = docedit::asText(node);
    return text ? text->text().text() : QString();
}

bool EditorCaret::isCaretInStructuralBlock() const {
    docedit::DocumentComposer* composer = context_.composer();
    docedit::Document* document = context_.document();
    if (!composer || !document || !composer->selection()) return false;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document->nodeById(composer->selection()->extent.nodeId));
    if (!p) return false;
    const QString kind = detail_rich_doc_editor_caret::qvBlockType(*p);
    return kind == QStringLiteral("code_block") || kind == QStringLiteral("math_block") ||
           kind == QStringLiteral("diagram") ||
           p->metaIsAttribution(QStringLiteral("blockType"), doc_codec::ids::kBlockquote);
}

std::shared_ptr<const docedit::ParagraphNode> EditorCaret::nearestCaretParagraph(int index) const {
    docedit::Document* document = context_.document();
    if (!document || document->isEmpty()) return nullptr;
    const int n = document->nodeCount();
    index = std::clamp(index, 0, n - 1);
    auto paragraphAt = [document](int i) {
        return std::dynamic_pointer_cast<const docedit::ParagraphNode>(document->nodeAt(i));
    };
    for (int i = index; i < n; ++i) {
        if (auto p = paragraphAt(i); p && !refusesCaret(*p)) return p;
    }
    for (int i = index - 1; i >= 0; --i) {
        if (auto p = paragraphAt(i); p && !refusesCaret(*p)) return p;
    }
    for (int i = 0; i < n; ++i) {
        if (auto p = paragraphAt(i)) return p;
    }
    return nullptr;
}

std::optional<docedit::DocumentPosition> EditorCaret::getFirstBodyPosition() const {
    for (const auto& n : host_.bodyNodes()) {
        if (n->isTextNode()) return docedit::DocumentPosition::text(n->id(), 0);
        return docedit::DocumentPosition{n->id(), docedit::NodePosition::upstream()};
    }
    return std::nullopt;
}

std::optional<docedit::DocumentPosition> EditorCaret::getLastBodyPosition() const {
    const auto body = host_.bodyNodes();
    if (body.isEmpty()) return std::nullopt;
    const auto& n = body.last();
    if (const auto* t = docedit::asText(n)) return docedit::DocumentPosition::text(n->id(), t->text().length());
    return docedit::DocumentPosition{n->id(), docedit::NodePosition::downstream()};
}

bool EditorCaret::isHiddenCharacterAt(const docedit::AttributedText& text, int offset) {
    if (offset < 0 || offset >= text.length()) return false;
    if (text.text().at(offset).unicode() == doc_codec::kSentinelMath) return true;
    // By id: every wiki-syntax instance is distinct, so equality would miss them.
    const QStringList& hidden = doc_codec::hiddenAttributionIds();
    for (const auto& a : text.attributionsAt(offset)) {
        if (hidden.contains(a->id())) return true;
    }
    return false;
}

void EditorCaret::guardCursorAgainstHiddenZones() {
    docedit::DocumentComposer* composer = context_.composer();
    docedit::Document* document = context_.document();
    if (guardingSelection_ || !composer || !document) return;
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    };
    const auto sel = composer->selection();
    if (sel && sel->extent.nodeId == blocks::kVirtualHeaderId) {
        Guard g(guardingSelection_);
        if (context_.params().onFocusTitleAtEnd) {
            context_.params().onFocusTitleAtEnd();
        } else if (auto first = getFirstBodyPosition()) {
            composer->setSelection(docedit::DocumentSelection::collapsed(*first));
        }
        return;
    }
    if (sel && sel->extent.nodeId == blocks::kVirtualFooterId) {
        Guard g(guardingSelection_);
        if (auto last = getLastBodyPosition()) composer->setSelection(docedit::DocumentSelection::collapsed(*last));
        return;
    }
    if (host_.suppressEditorCaret()) {
        if (sel) {
            Guard g(guardingSelection_);
            composer->clearSelection();
        }
        lastGuardedSelection_.reset();
        return;
    }
    if (!sel) {
        lastGuardedSelection_.reset();
        return;
    }
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document->nodeById(sel->extent.nodeId));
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
        composer->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(p->id(), target)));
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
        composer->setSelection(docedit::DocumentSelection{docedit::DocumentPosition::text(p->id(), span->start),
                                                          docedit::DocumentPosition::text(p->id(), span->end + 1)});
        return;
    }
    lastGuardedSelection_ = sel;
}

bool EditorCaret::isPositionInEditableContent(const QPointF& global) const {
    EditorLayoutPort* layout = context_.layoutPort();
    if (!layout || !layout->editorGlobalRect()) return false;
    const auto nearest = layout->positionAtGlobal(global);
    if (nearest && nearest->nodeId == blocks::kVirtualHeaderId) return false;
    const auto header = layout->nodeGlobalRect(blocks::kVirtualHeaderId);
    if (!header) return true;
    return global.y() >= header->bottom();
}

std::optional<docedit::DocumentSelection> EditorCaret::clampSelectionToDoc(
    const std::optional<docedit::DocumentSelection>& selection) const {
    if (!selection) return std::nullopt;
    auto clampEnd = [this](const docedit::DocumentPosition& p) -> std::optional<docedit::DocumentPosition> {
        const docedit::NodePtr node = tryGetNodeById(p.nodeId);
        if (!node) return fallbackPosition();
        auto* text = docedit::asText(node);
        if (!text || !p.position.isText()) return p;
        return docedit::DocumentPosition::text(p.nodeId, std::clamp(p.position.offset, 0, text->text().length()));
    };
    const auto base = clampEnd(selection->base);
    const auto extent = clampEnd(selection->extent);
    if (!base || !extent) return std::nullopt;
    return docedit::DocumentSelection{*base, *extent};
}

std::optional<docedit::DocumentPosition> EditorCaret::fallbackPosition() const {
    docedit::Document* document = context_.document();
    if (!document) return std::nullopt;
    for (const auto& n : document->nodes()) {
        if (n->isTextNode() && !blocks::isVirtualNodeId(n->id())) return docedit::DocumentPosition::text(n->id(), 0);
    }
    return std::nullopt;
}

std::optional<docedit::DocumentSelection> EditorCaret::fallbackSelection() const {
    const auto p = fallbackPosition();
    if (!p) return std::nullopt;
    return docedit::DocumentSelection::collapsed(*p);
}

docedit::NodePtr EditorCaret::tryGetNodeById(const QString& id) const {
    docedit::Document* document = context_.document();
    if (!document) return nullptr;
    if (auto n = document->nodeById(id)) return n;
    for (const auto& n : document->nodes()) {
        if (n->id() == id) return n;
    }
    return nullptr;
}

void EditorCaret::clearSelection() {
    if (auto* composer = context_.composer()) composer->clearSelection();
}
