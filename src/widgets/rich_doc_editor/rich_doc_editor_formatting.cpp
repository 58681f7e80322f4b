// Character formatting of the selection: named styles, superscript and
// subscript, colour, highlight and size values, clearing, and the format at
// the caret. An expanded selection changes the text (one snapshot, one
// batch); a caret changes only the typing styles.
#include "core/blocks/block_side_data.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_editor/edit_requests.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <algorithm>

namespace detail_rich_doc_editor_formatting {

// The closed range [start, end] of one text node that a command works on.
struct NodeRange {
    docedit::NodePtr node;
    int start = 0;
    int end = 0;
};

bool isEditableTextNode(const docedit::NodePtr& n) {
    return docedit::nodeAs<docedit::ParagraphNode>(n) || docedit::nodeAs<docedit::ListItemNode>(n) ||
           docedit::nodeAs<docedit::TaskNode>(n);
}

struct SelectedNodes {
    bool hasNodes = false;
    QList<docedit::NodePtr> textNodes;  // every text node of the selection, in order
    QList<NodeRange> ranges;            // those with a non-empty selected part
};

SelectedNodes selectedNodes(const docedit::Document& doc, const docedit::DocumentSelection& sel) {
    SelectedNodes out;
    const docedit::DocumentRange r = docedit::normalize(doc, sel);
    const int first = doc.indexOf(r.start.nodeId);
    const int last = doc.indexOf(r.end.nodeId);
    if (first < 0 || last < 0) return out;
    out.hasNodes = true;
    for (int i = first; i <= last; ++i) {
        const docedit::NodePtr n = doc.nodeAt(i);
        if (!isEditableTextNode(n)) continue;
        out.textNodes << n;
        const auto* t = docedit::asText(n);
        const int len = t->text().length();
        if (len == 0) continue;
        int from = 0;
        int to = len;
        if (i == first && r.start.position.isText()) from = r.start.position.offset;
        if (i == last && r.end.position.isText()) to = r.end.position.offset;
        if (to <= from) continue;
        const int s = std::clamp(from, 0, len - 1);
        const int e = std::clamp(to - 1, 0, len - 1);
        if (e < s) continue;
        out.ranges << NodeRange{n, s, e};
    }
    return out;
}

bool isInlineStyleId(const QString& id) {
    return id == docedit::attr::kBold || id == docedit::attr::kItalics || id == docedit::attr::kUnderline ||
           id == docedit::attr::kStrikethrough;
}
bool isLinkId(const QString& id) { return id == QStringLiteral("link") || id == QStringLiteral("wiki_link"); }
bool isMathInlineId(const QString& id) {
    return id == doc_codec::ids::kMathInline || id == QStringLiteral("qv_math_inline");
}
bool isValueKindId(const QString& id) {
    return id == QStringLiteral("text_color") || id == QStringLiteral("highlight") || id == QStringLiteral("font_size");
}

enum class Column { InlineToggle, SuperSub, Value };

// Which attributions a command keeps in the typing styles.
bool allowedIn(Column c, const QString& id) {
    if (isInlineStyleId(id) || isMathInlineId(id) || isLinkId(id)) return true;
    if (id == docedit::attr::kCode) return c != Column::SuperSub;
    if (id == docedit::attr::kSuperscript || id == docedit::attr::kSubscript) return c == Column::SuperSub;
    if (isValueKindId(id)) return c == Column::Value;
    return false;
}

docedit::AttributionList filtered(const docedit::AttributionList& list, Column c) {
    docedit::AttributionList out;
    for (const auto& a : list) {
        if (a && allowedIn(c, a->id())) out << a;
    }
    return out;
}

// The caret's text node and offset, for the collapsed forms.
struct Caret {
    docedit::NodePtr node;
    const docedit::TextNode* text = nullptr;
    int offset = 0;
};

std::optional<Caret> caretOf(const docedit::Document& doc, const docedit::DocumentSelection& sel) {
    const docedit::NodePtr n = doc.nodeById(sel.extent.nodeId);
    if (!n || !isEditableTextNode(n) || !sel.extent.position.isText()) return std::nullopt;
    const auto* t = docedit::asText(n);
    return Caret{n, t, std::clamp(sel.extent.position.offset, 0, t->text().length())};
}

docedit::AttributionList attributionsBefore(const Caret& c) {
    const auto& text = c.text->text();
    if (text.isEmpty()) return {};
    return text.attributionsAt(c.offset == 0 ? 0 : std::min(c.offset - 1, text.length() - 1));
}

docedit::RequestPtr rerender(const docedit::NodePtr& node, const docedit::AttributedText& text) {
    const auto* t = docedit::asText(node);
    return docedit::request<docedit::ReplaceNodeRequest>(node->id(), t->withText(text));
}

bool everyCharCarries(const NodeRange& r, const docedit::AttributionPtr& a) {
    return docedit::asText(r.node)->text().hasAttributionThroughout(a, r.start, r.end);
}

bool anyCharCarries(const NodeRange& r, const QString& id) {
    const auto& text = docedit::asText(r.node)->text();
    for (const auto& span : text.spansIn(r.start, r.end)) {
        if (span.attribution && span.attribution->id() == id) return true;
    }
    return false;
}

}  // namespace detail_rich_doc_editor_formatting

void RichDocEditorState::toggleInlineAttribution(const QString& name) {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = getCurrentSelection();
    if (!sel || !document_ || !editor_) return;
    const docedit::AttributionPtr a = docedit::named(name);
    if (sel->isCollapsed()) {
        const auto caret = caretOf(*document_, *sel);
        if (!caret) return;
        docedit::AttributionList s = attributionsBefore(*caret);
        if (docedit::containsAttributionId(s, name)) s.removeIf([&](const auto& x) { return x->id() == name; });
        else s << a;
        composer_->setTypingStyles(filtered(s, Column::InlineToggle));
        editor_->execute(docedit::request<docedit::ReplaceNodeRequest>(caret->node->id(),
                                                                       doc_codec::rebuildTextNode(caret->node)));
        syncFormattingToController();
        return;
    }
    const SelectedNodes selected = selectedNodes(*document_, *sel);
    if (!selected.hasNodes) return;
    bool allOn = true;
    for (const auto& r : selected.ranges) {
        if (!everyCharCarries(r, a)) {
            allOn = false;
            break;
        }
    }
    drafts_->markMdDirty();
    history_->pushHistorySnapshot(QStringLiteral("formatting"));
    docedit::RequestBatch batch;
    for (const auto& r : selected.ranges) {
        docedit::AttributedText text = docedit::asText(r.node)->text();
        if (allOn) text.removeAttribution(a, r.start, r.end);
        else text.addAttribution(a, r.start, r.end);
        batch << rerender(r.node, text);
    }
    if (!batch.isEmpty()) {
        editor_->execute(batch);
        history_->noteFormatToggle();
    }
    syncFormattingToController();
}

void RichDocEditorState::toggleSuperSubscript(bool isSuper) {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = getCurrentSelection();
    if (!sel || !document_ || !editor_) return;
    const QString t = isSuper ? docedit::attr::kSuperscript : docedit::attr::kSubscript;
    const QString o = isSuper ? docedit::attr::kSubscript : docedit::attr::kSuperscript;
    if (sel->isCollapsed()) {
        const auto caret = caretOf(*document_, *sel);
        if (!caret) return;
        docedit::AttributionList s = attributionsBefore(*caret);
        if (docedit::containsAttributionId(s, t)) {
            s.removeIf([&](const auto& x) { return x->id() == t; });
        } else {
            s.removeIf([&](const auto& x) { return x->id() == o; });
            s << docedit::named(t);
        }
        composer_->setTypingStyles(filtered(s, Column::SuperSub));
        editor_->execute(docedit::request<docedit::ReplaceNodeRequest>(caret->node->id(),
                                                                       doc_codec::rebuildTextNode(caret->node)));
        syncFormattingToController();
        return;
    }
    const SelectedNodes selected = selectedNodes(*document_, *sel);
    if (!selected.hasNodes) return;
    bool allOn = true;
    bool otherPresent = false;
    for (const auto& r : selected.ranges) {
        allOn = allOn && everyCharCarries(r, docedit::named(t));
        otherPresent = otherPresent || anyCharCarries(r, o);
    }
    drafts_->markMdDirty();
    history_->pushHistorySnapshot(QStringLiteral("formatting"));
    docedit::RequestBatch batch;
    for (const auto& r : selected.ranges) {
        docedit::AttributedText text = docedit::asText(r.node)->text();
        if (allOn) {
            text.removeAttribution(docedit::named(t), r.start, r.end);
        } else {
            if (otherPresent) text.removeAttribution(docedit::named(o), r.start, r.end);
            text.addAttribution(docedit::named(t), r.start, r.end);
        }
        batch << rerender(r.node, text);
    }
    if (!batch.isEmpty()) {
        editor_->execute(batch);
        history_->noteFormatToggle();
    }
    syncFormattingToController();
}

void RichDocEditorState::toggleColorAttribution(const docedit::AttributionPtr& v) {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = getCurrentSelection();
    if (!v || !sel || !document_ || !editor_) return;
    const QString kind = v->id();
    auto ofKind = [&](const docedit::Attribution& x) { return x.id() == kind; };
    if (sel->isCollapsed()) {
        const auto caret = caretOf(*document_, *sel);
        if (!caret) return;
        const docedit::AttributionList s = attributionsBefore(*caret);
        docedit::AttributionList next;
        for (const auto& x : s) {
            if (!ofKind(*x)) next << x;
        }
        if (!docedit::containsAttribution(s, v)) next << v;
        composer_->setTypingStyles(filtered(next, Column::Value));
        return;
    }
    const SelectedNodes selected = selectedNodes(*document_, *sel);
    if (!selected.hasNodes || selected.ranges.isEmpty()) return;
    bool allOn = true;
    for (const auto& r : selected.ranges) {
        if (!everyCharCarries(r, v)) {
            allOn = false;
            break;
        }
    }
    drafts_->markMdDirty();
    history_->pushHistorySnapshot(QStringLiteral("formatting"));
    docedit::RequestBatch batch;
    for (const auto& r : selected.ranges) {
        docedit::AttributedText text = docedit::asText(r.node)->text();
        text.removeAttributionsWhere(ofKind, r.start, r.end);
        if (!allOn) text.addAttribution(v, r.start, r.end);
        batch << rerender(r.node, text);
    }
    if (!batch.isEmpty()) {
        editor_->execute(batch);
        history_->noteFormatToggle();
    }
}

void RichDocEditorState::removeAttributionOfType(const QString& kind) {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = getCurrentSelection();
    if (!sel || !document_ || !editor_) return;
    auto ofKind = [&](const docedit::Attribution& x) { return x.id() == kind; };
    if (sel->isCollapsed()) {
        const auto caret = caretOf(*document_, *sel);
        if (!caret) return;
        const docedit::AttributedText& text = caret->text->text();
        if (text.isEmpty()) return;
        const int c = std::clamp(caret->offset, 0, text.length() - 1);
        std::optional<docedit::AttributionSpan> found;
        for (const auto& span : text.spans()) {
            if (!span.attribution || !ofKind(*span.attribution)) continue;
            const bool holds = (span.start <= c && c <= span.end) || (c >= 1 && span.start <= c - 1 && c - 1 <= span.end);
            if (holds) {
                found = span;
                break;
            }
        }
        if (!found) return;
        drafts_->markMdDirty();
        history_->pushHistorySnapshot(QStringLiteral("formatting"));
        docedit::AttributedText changed = text;
        changed.removeAttribution(found->attribution, found->start, found->end);
        editor_->execute(rerender(caret->node, changed));
        history_->noteFormatToggle();
        return;
    }
    const SelectedNodes selected = selectedNodes(*document_, *sel);
    if (!selected.hasNodes) return;
    drafts_->markMdDirty();
    history_->pushHistorySnapshot(QStringLiteral("formatting"));
    docedit::RequestBatch batch;
    for (const auto& r : selected.ranges) {
        if (!anyCharCarries(r, kind)) continue;
        docedit::AttributedText text = docedit::asText(r.node)->text();
        text.removeAttributionsWhere(ofKind, r.start, r.end);
        batch << rerender(r.node, text);
    }
    if (batch.isEmpty()) return;
    editor_->execute(batch);
    history_->noteFormatToggle();
}

void RichDocEditorState::clearInlineFormatting() {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = getCurrentSelection();
    if (!sel || !document_ || !editor_) return;
    if (sel->isCollapsed()) {
        clearInlineFormattingFromPreferences();
        showEditorToast(bilingual(QStringLiteral("Select text to clear formatting"), QStringLiteral("请先选择要清除格式的文本")),
                        QStringLiteral("format_clear"));
        return;
    }
    history_->pushHistorySnapshot(QStringLiteral("clearInlineFormatting"));
    const SelectedNodes selected = selectedNodes(*document_, *sel);
    if (!selected.hasNodes) return;
    static const QStringList named = {docedit::attr::kBold,   docedit::attr::kItalics,     docedit::attr::kUnderline,
                                      docedit::attr::kStrikethrough, docedit::attr::kCode, docedit::attr::kSuperscript,
                                      docedit::attr::kSubscript};
    auto cleared = [](const docedit::Attribution& a) {
        return named.contains(a.id()) || isLinkId(a.id()) || isValueKindId(a.id());
    };
    docedit::RequestBatch batch;
    for (const auto& node : selected.textNodes) {
        docedit::AttributedText text = docedit::asText(node)->text();
        for (const auto& r : selected.ranges) {
            if (r.node == node) text.removeAttributionsWhere(cleared, r.start, r.end);
        }
        if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
            const bool heading = headingLevelOf(*p).has_value() || p->metadata().contains(QStringLiteral("qvHeadingLevel"));
            const bool quote = p->metaIsAttribution(QStringLiteral("blockType"), doc_codec::ids::kBlockquote);
            if (heading || quote) {
                stripHeadingBodyAttrs(text);
                docedit::Metadata meta = p->metadata();
                meta.remove(QStringLiteral("qvHeadingLevel"));
                meta.insert(QStringLiteral("blockType"), QVariant::fromValue(docedit::named(doc_codec::ids::kParagraph)));
                batch << docedit::request<docedit::ReplaceNodeRequest>(
                    node->id(), std::make_shared<docedit::ParagraphNode>(node->id(), text, meta));
                continue;
            }
        } else {
            if (docedit::nodeAs<docedit::TaskNode>(node)) dropTaskReminder(node->id());
            const docedit::Metadata meta{
                {QStringLiteral("blockType"), QVariant::fromValue(docedit::named(doc_codec::ids::kParagraph))}};
            batch << docedit::request<docedit::ReplaceNodeRequest>(
                node->id(), std::make_shared<docedit::ParagraphNode>(node->id(), text, meta));
            continue;
        }
        batch << rerender(node, text);
    }
    if (!batch.isEmpty()) editor_->execute(batch);
    clearInlineFormattingFromPreferences();
    if (mounted_) Q_EMIT rebuildRequested();
}

RichDocEditorState::FormatAtCursor RichDocEditorState::getFormatAtCursor() const {
    using namespace detail_rich_doc_editor_formatting;
    FormatAtCursor result;
    try {
        const auto sel = getCurrentSelection();
        if (!sel || !document_) return result;
        const docedit::NodePtr node = document_->nodeById(sel->extent.nodeId);
        BlockFormat block;
        if (const auto* task = docedit::nodeAs<docedit::TaskNode>(node)) {
            block.blockType = QStringLiteral("task");
            block.indent = task->indent();
        } else if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
            block.blockType = QStringLiteral("paragraph");
            block.headingLevel = headingLevelOf(*p);
        } else if (const auto* item = docedit::nodeAs<docedit::ListItemNode>(node)) {
            block.blockType = QStringLiteral("listItem");
            block.listType = item->type() == docedit::ListItemType::Ordered ? QStringLiteral("ordered")
                                                                              : QStringLiteral("unordered");
            block.indent = item->indent();
        } else {
            return result;
        }
        result.block = block;
        if (!sel->extent.position.isText()) return result;
        const docedit::AttributedText& text = docedit::asText(node)->text();
        int o = std::clamp(sel->extent.position.offset, 0, text.length());
        if (!sel->isCollapsed() && sel->base.position.isText() && sel->base.nodeId == sel->extent.nodeId &&
            sel->base.position.offset < sel->extent.position.offset && o > 0) {
            --o;
        }
        if (o >= text.length() && o > 0) o = text.length() - 1;
        if (text.isEmpty()) return result;
        for (const auto& a : text.attributionsAt(o)) {
            const QString id = a->id();
            if (isInlineStyleId(id) || id == docedit::attr::kCode || id == docedit::attr::kSuperscript ||
                id == docedit::attr::kSubscript || isValueKindId(id)) {
                result.inlineAttributions << a;
            }
        }
        return result;
    } catch (...) {
        return FormatAtCursor();
    }
}

void RichDocEditorState::stripHeadingBodyAttrs(docedit::AttributedText& text) {
    if (text.isEmpty()) return;
    text.removeAttributionsWhere(
        [](const docedit::Attribution& a) {
            const QString id = a.id();
            return id.size() == 7 && id.startsWith(QLatin1Char('h')) && id.endsWith(QStringLiteral("_body")) &&
                   id.at(1) >= QLatin1Char('1') && id.at(1) <= QLatin1Char('6');
        },
        0, text.length() - 1);
}

void RichDocEditorState::dropTaskReminder(const QString& nodeId) {
    // This note's reminders live in its own tables, not the process-wide ones.
    if (!sideTables_.taskReminder(nodeId)) return;
    sideTables_.setTaskReminder(nodeId, std::nullopt);
    if (params_.onTaskReminderCancel) params_.onTaskReminderCancel(nodeId);
}

// ---- Format painter ---------------------------------------------------------

bool RichDocEditorState::isFormatPainterArmed() const { return formatPainter_->isFormatPainterArmed(); }
bool RichDocEditorState::isFormatPainterLocked() const { return formatPainter_->isFormatPainterLocked(); }
void RichDocEditorState::disarmFormatPainter() { formatPainter_->disarmFormatPainter(); }
bool RichDocEditorState::toggleFormatPainter(bool locked) { return formatPainter_->toggleFormatPainter(locked); }

bool RichDocEditorState::paintSelectionWithFormat(const docedit::DocumentSelection& sel,
                                                  const std::optional<BlockFormat>& block,
                                                  const docedit::AttributionList& attrs) {
    using namespace detail_rich_doc_editor_formatting;
    if (!document_ || !editor_) return false;
    const SelectedNodes selected = selectedNodes(*document_, sel);
    if (!selected.hasNodes) return false;
    if (sel.base.nodeId == sel.extent.nodeId) {
        const docedit::NodePtr target = document_->nodeById(sel.extent.nodeId);
        if (!isEditableTextNode(target)) return false;  // stays armed for a text selection
        drafts_->markMdDirty();
        history_->pushHistorySnapshot(QStringLiteral("formatPainterApply"));
        if (block) applyBlockFormat(target, *block);
        const docedit::NodePtr now = document_->nodeById(target->id());
        if (isEditableTextNode(now) && !selected.ranges.isEmpty()) {
            const NodeRange& r = selected.ranges.first();
            applyInlineAttributions(now, r.start, r.end + 1, attrs);
        }
    } else {
        drafts_->markMdDirty();
        history_->pushHistorySnapshot(QStringLiteral("formatPainterApply"));
        docedit::RequestBatch batch;
        for (const auto& r : selected.ranges) {
            docedit::AttributedText text = docedit::asText(r.node)->text();
            text.removeAttributionsWhere(
                [](const docedit::Attribution& a) {
                    return (isInlineStyleId(a.id()) || a.id() == docedit::attr::kCode ||
                            a.id() == docedit::attr::kSuperscript || a.id() == docedit::attr::kSubscript) ||
                           isValueKindId(a.id());
                },
                r.start, r.end);
            for (const auto& a : attrs) text.tryAddAttribution(a, r.start, r.end);
            batch << rerender(r.node, text);
        }
        if (!batch.isEmpty()) editor_->execute(batch);
    }
    return true;
}

void RichDocEditorState::applyBlockFormat(const docedit::NodePtr& node, const BlockFormat& format) {
    using namespace detail_rich_doc_editor_formatting;
    if (!isEditableTextNode(node) || !editor_) return;
    // Atomic, embedded and reference blocks hold their data in metadata
    // (canvas, resource, source): painting a kind on them would lose it.
    if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
        if (isAtomicParagraphNode(*p) || isEmbeddedBlockNode(node) ||
            p->meta(QStringLiteral("qvBlockType")) == QStringLiteral("ref_block")) {
            return;
        }
    }
    docedit::AttributedText text = docedit::asText(node)->text();
    const QString id = node->id();
    auto kindMeta = [](const QString& kind) {
        return docedit::Metadata{{QStringLiteral("blockType"), QVariant::fromValue(docedit::named(kind))}};
    };
    docedit::NodePtr next;
    if (format.blockType == QStringLiteral("task")) {
        next = std::make_shared<docedit::TaskNode>(id, text, false, format.indent, kindMeta(QStringLiteral("task")));
    } else if (format.blockType == QStringLiteral("listItem")) {
        const auto type = format.listType == QStringLiteral("ordered") ? docedit::ListItemType::Ordered
                                                                         : docedit::ListItemType::Unordered;
        next = std::make_shared<docedit::ListItemNode>(id, type, text, format.indent, kindMeta(QStringLiteral("listItem")));
    } else {
        stripHeadingBodyAttrs(text);
        if (!format.headingLevel) {
            next = std::make_shared<docedit::ParagraphNode>(id, text, kindMeta(doc_codec::ids::kParagraph));
        } else {
            const int level = std::clamp(*format.headingLevel, 1, 6);
            if (!text.isEmpty()) text.addAttribution(headingBodyAttrForLevel(level), 0, text.length() - 1);
            next = std::make_shared<docedit::ParagraphNode>(id, text,
                                                            docedit::Metadata{{QStringLiteral("qvHeadingLevel"), level}});
        }
    }
    editor_->execute(docedit::request<docedit::ReplaceNodeRequest>(id, next));
}
