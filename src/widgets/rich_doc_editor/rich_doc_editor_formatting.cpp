// Character formatting of the selection: named styles, superscript and
// subscript, colour, highlight and size values, clearing, and the format at
// the caret. An expanded selection changes the text (one snapshot, one
// batch); a caret changes only the typing styles.
#include "core/blocks/block_side_data.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_editor/edit_requests.h"
#include "utils/bilingual.h"
#include "core/blocks/text_style_palettes.h"
#include "core/doc_codec/meta_values.h"
#include "core/editor/editor_menus.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
#include "widgets/rich_doc_editor/text_replace.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <algorithm>
#include <cmath>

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

// The named styles a painted selection loses before it takes the copied ones.
const QStringList& paintedNamedStyles() {
    static const QStringList ids = {docedit::attr::kBold,          docedit::attr::kItalics,     docedit::attr::kUnderline,
                                    docedit::attr::kStrikethrough, docedit::attr::kCode,        docedit::attr::kSuperscript,
                                    docedit::attr::kSubscript};
    return ids;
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

EditorFormatting::EditorFormatting(EditorContext& context, EditorFormattingHost& host)
    : context_(context), host_(host) {}

void EditorFormatting::toggleInlineAttribution(const QString& name) {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    if (!sel || !context_.document()) return;
    const docedit::AttributionPtr a = docedit::named(name);
    if (sel->isCollapsed()) {
        const auto caret = caretOf(*context_.document(), *sel);
        if (!caret) return;
        docedit::AttributionList s = attributionsBefore(*caret);
        if (docedit::containsAttributionId(s, name)) s.removeIf([&](const auto& x) { return x->id() == name; });
        else s << a;
        context_.composer()->setTypingStyles(filtered(s, Column::InlineToggle));
        context_.execute({docedit::request<docedit::ReplaceNodeRequest>(caret->node->id(),
                                                                        doc_codec::rebuildTextNode(caret->node))});
        host_.syncFormattingToController();
        return;
    }
    const SelectedNodes selected = selectedNodes(*context_.document(), *sel);
    if (!selected.hasNodes) return;
    bool allOn = true;
    for (const auto& r : selected.ranges) {
        if (!everyCharCarries(r, a)) {
            allOn = false;
            break;
        }
    }
    host_.markMdDirty();
    context_.pushHistorySnapshot(QStringLiteral("formatting"));
    docedit::RequestBatch batch;
    for (const auto& r : selected.ranges) {
        docedit::AttributedText text = docedit::asText(r.node)->text();
        if (allOn) text.removeAttribution(a, r.start, r.end);
        else text.addAttribution(a, r.start, r.end);
        batch << rerender(r.node, text);
    }
    if (!batch.isEmpty()) {
        context_.execute(batch);
        host_.noteFormatToggle();
    }
    host_.syncFormattingToController();
}

void EditorFormatting::toggleSuperSubscript(bool isSuper) {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    if (!sel || !context_.document()) return;
    const QString t = isSuper ? docedit::attr::kSuperscript : docedit::attr::kSubscript;
    const QString o = isSuper ? docedit::attr::kSubscript : docedit::attr::kSuperscript;
    if (sel->isCollapsed()) {
        const auto caret = caretOf(*context_.document(), *sel);
        if (!caret) return;
        docedit::AttributionList s = attributionsBefore(*caret);
        if (docedit::containsAttributionId(s, t)) {
            s.removeIf([&](const auto& x) { return x->id() == t; });
        } else {
            s.removeIf([&](const auto& x) { return x->id() == o; });
            s << docedit::named(t);
        }
        context_.composer()->setTypingStyles(filtered(s, Column::SuperSub));
        context_.execute({docedit::request<docedit::ReplaceNodeRequest>(caret->node->id(),
                                                                        doc_codec::rebuildTextNode(caret->node))});
        host_.syncFormattingToController();
        return;
    }
    const SelectedNodes selected = selectedNodes(*context_.document(), *sel);
    if (!selected.hasNodes) return;
    bool allOn = true;
    bool otherPresent = false;
    for (const auto& r : selected.ranges) {
        allOn = allOn && everyCharCarries(r, docedit::named(t));
        otherPresent = otherPresent || anyCharCarries(r, o);
    }
    host_.markMdDirty();
    context_.pushHistorySnapshot(QStringLiteral("formatting"));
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
        context_.execute(batch);
        host_.noteFormatToggle();
    }
    host_.syncFormattingToController();
}

void EditorFormatting::toggleColorAttribution(const docedit::AttributionPtr& v) {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    if (!v || !sel || !context_.document()) return;
    const QString kind = v->id();
    auto ofKind = [&](const docedit::Attribution& x) { return x.id() == kind; };
    if (sel->isCollapsed()) {
        const auto caret = caretOf(*context_.document(), *sel);
        if (!caret) return;
        const docedit::AttributionList s = attributionsBefore(*caret);
        docedit::AttributionList next;
        for (const auto& x : s) {
            if (!ofKind(*x)) next << x;
        }
        if (!docedit::containsAttribution(s, v)) next << v;
        context_.composer()->setTypingStyles(filtered(next, Column::Value));
        return;
    }
    const SelectedNodes selected = selectedNodes(*context_.document(), *sel);
    if (!selected.hasNodes || selected.ranges.isEmpty()) return;
    bool allOn = true;
    for (const auto& r : selected.ranges) {
        if (!everyCharCarries(r, v)) {
            allOn = false;
            break;
        }
    }
    host_.markMdDirty();
    context_.pushHistorySnapshot(QStringLiteral("formatting"));
    docedit::RequestBatch batch;
    for (const auto& r : selected.ranges) {
        docedit::AttributedText text = docedit::asText(r.node)->text();
        text.removeAttributionsWhere(ofKind, r.start, r.end);
        if (!allOn) text.addAttribution(v, r.start, r.end);
        batch << rerender(r.node, text);
    }
    if (!batch.isEmpty()) {
        context_.execute(batch);
        host_.noteFormatToggle();
    }
}

void EditorFormatting::removeAttributionOfType(const QString& kind) {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    if (!sel || !context_.document()) return;
    auto ofKind = [&](const docedit::Attribution& x) { return x.id() == kind; };
    if (sel->isCollapsed()) {
        const auto caret = caretOf(*context_.document(), *sel);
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
        host_.markMdDirty();
        context_.pushHistorySnapshot(QStringLiteral("formatting"));
        docedit::AttributedText changed = text;
        changed.removeAttribution(found->attribution, found->start, found->end);
        context_.execute({rerender(caret->node, changed)});
        host_.noteFormatToggle();
        return;
    }
    const SelectedNodes selected = selectedNodes(*context_.document(), *sel);
    if (!selected.hasNodes) return;
    host_.markMdDirty();
    context_.pushHistorySnapshot(QStringLiteral("formatting"));
    docedit::RequestBatch batch;
    for (const auto& r : selected.ranges) {
        if (!anyCharCarries(r, kind)) continue;
        docedit::AttributedText text = docedit::asText(r.node)->text();
        text.removeAttributionsWhere(ofKind, r.start, r.end);
        batch << rerender(r.node, text);
    }
    if (batch.isEmpty()) return;
    context_.execute(batch);
    host_.noteFormatToggle();
}

void EditorFormatting::clearInlineFormatting() {
    using namespace detail_rich_doc_editor_formatting;
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    if (!sel || !context_.document()) return;
    if (sel->isCollapsed()) {
        host_.clearInlineFormattingFromPreferences();
        host_.showToast(bilingual(QStringLiteral("Select text to clear formatting"), QStringLiteral("请先选择要清除格式的文本")),
                        QStringLiteral("format_clear"));
        return;
    }
    context_.pushHistorySnapshot(QStringLiteral("clearInlineFormatting"));
    const SelectedNodes selected = selectedNodes(*context_.document(), *sel);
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
            const bool heading = host_.headingLevelOf(*p).has_value() || p->metadata().contains(QStringLiteral("qvHeadingLevel"));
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
    if (!batch.isEmpty()) context_.execute(batch);
    host_.clearInlineFormattingFromPreferences();
    context_.requestRebuild();
}

EditorFormatting::FormatAtCursor EditorFormatting::getFormatAtCursor() const {
    using namespace detail_rich_doc_editor_formatting;
    FormatAtCursor result;
    try {
        const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
        if (!sel || !context_.document()) return result;
        const docedit::NodePtr node = context_.document()->nodeById(sel->extent.nodeId);
        BlockFormat block;
        if (const auto* task = docedit::nodeAs<docedit::TaskNode>(node)) {
            block.blockType = QStringLiteral("task");
            block.indent = task->indent();
        } else if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
            block.blockType = QStringLiteral("paragraph");
            block.headingLevel = host_.headingLevelOf(*p);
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

void EditorFormatting::stripHeadingBodyAttrs(docedit::AttributedText& text) {
    if (text.isEmpty()) return;
    text.removeAttributionsWhere(
        [](const docedit::Attribution& a) {
            const QString id = a.id();
            return id.size() == 7 && id.startsWith(QLatin1Char('h')) && id.endsWith(QStringLiteral("_body")) &&
                   id.at(1) >= QLatin1Char('1') && id.at(1) <= QLatin1Char('6');
        },
        0, text.length() - 1);
}

void EditorFormatting::dropTaskReminder(const QString& nodeId) {
    // This note's reminders live in its own tables, not the process-wide ones.
    if (!host_.sideTables().taskReminder(nodeId)) return;
    host_.sideTables().setTaskReminder(nodeId, std::nullopt);
    if (context_.params().onTaskReminderCancel) context_.params().onTaskReminderCancel(nodeId);
}

// ---- The format painter's paint ---------------------------------------------

bool EditorFormatting::paintSelectionWithFormat(const docedit::DocumentSelection& sel,
                                                  const std::optional<BlockFormat>& block,
                                                  const docedit::AttributionList& attrs) {
    using namespace detail_rich_doc_editor_formatting;
    if (!context_.document()) return false;
    const SelectedNodes selected = selectedNodes(*context_.document(), sel);
    if (!selected.hasNodes) return false;
    if (sel.base.nodeId == sel.extent.nodeId) {
        const docedit::NodePtr target = context_.document()->nodeById(sel.extent.nodeId);
        if (!isEditableTextNode(target)) return false;  // stays armed for a text selection
        host_.markMdDirty();
        context_.pushHistorySnapshot(QStringLiteral("formatPainterApply"));
        if (block) applyBlockFormat(target, *block);
        const docedit::NodePtr now = context_.document()->nodeById(target->id());
        if (isEditableTextNode(now) && !selected.ranges.isEmpty()) {
            const NodeRange& r = selected.ranges.first();
            applyInlineAttributions(now, r.start, r.end + 1, attrs);
        }
    } else {
        host_.markMdDirty();
        context_.pushHistorySnapshot(QStringLiteral("formatPainterApply"));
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
        if (!batch.isEmpty()) context_.execute(batch);
    }
    return true;
}

void EditorFormatting::applyBlockFormat(const docedit::NodePtr& node, const BlockFormat& format) {
    using namespace detail_rich_doc_editor_formatting;
    if (!isEditableTextNode(node) || !context_.document()) return;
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
            if (!text.isEmpty()) text.addAttribution(host_.headingBodyAttrForLevel(level), 0, text.length() - 1);
            next = std::make_shared<docedit::ParagraphNode>(id, text,
                                                            docedit::Metadata{{QStringLiteral("qvHeadingLevel"), level}});
        }
    }
    context_.execute({docedit::request<docedit::ReplaceNodeRequest>(id, next)});
}

void EditorFormatting::applyInlineAttributions(const docedit::NodePtr& node, int start, int end,
                                               const docedit::AttributionList& attributions) {
    using namespace detail_rich_doc_editor_formatting;
    auto* text = docedit::asText(node);
    if (!text || start >= end || !context_.document()) return;
    docedit::AttributedText t = text->text();
    const int last = end - 1;
    for (const QString& id : paintedNamedStyles()) t.removeAttribution(docedit::named(id), start, last);
    for (const char* kind : {"highlight", "text_color", "font_size"}) {
        t.removeAttributionsWhere([kind](const docedit::Attribution& a) { return a.id() == QLatin1String(kind); }, start, last);
    }
    for (const auto& a : attributions) t.tryAddAttribution(a, start, last);
    context_.execute({docedit::request<docedit::ReplaceNodeRequest>(node->id(), cloneTextNodeWithNewText(node, t))});
}

// ---- What the selection toolbar and the context menu reflect and apply ------

namespace detail_rich_doc_editor_formatting {

QString withoutHash(const QString& hex) { return hex.startsWith(QLatin1Char('#')) ? hex.mid(1) : hex; }

}  // namespace detail_rich_doc_editor_formatting

void EditorFormatting::applyHighlightFromMenu(const std::optional<QString>& hex) {
    if (hex) {
        lastHighlightColorHex_ = *hex;
        editor_menus::pushRecentColor(recentHighlightColors_, *hex);
    }
    if (context_.params().controller) return context_.params().controller->highlight(hex);
    if (hex) return toggleColorAttribution(std::make_shared<docedit::QvHighlightAttribution>(*hex));
    removeAttributionOfType(QStringLiteral("highlight"));
}

void EditorFormatting::applyTextColorFromMenu(const std::optional<QString>& hex) {
    if (hex) {
        lastTextColorHex_ = *hex;
        editor_menus::pushRecentColor(recentTextColors_, *hex);
    }
    if (context_.params().controller) return context_.params().controller->textColor(hex);
    if (hex) return toggleColorAttribution(std::make_shared<docedit::QvTextColorAttribution>(*hex));
    removeAttributionOfType(QStringLiteral("text_color"));
}

void EditorFormatting::toggleTextColorLastUsed() {
    const QString hex = lastTextColorHex_.value_or(blocks::kDefaultTextColor);
    lastTextColorHex_ = hex;
    editor_menus::pushRecentColor(recentTextColors_, hex);
    toggleColorAttribution(std::make_shared<docedit::QvTextColorAttribution>(hex));
}

void EditorFormatting::toggleHighlightLastUsed() {
    const QString hex = lastHighlightColorHex_.value_or(blocks::kDefaultHighlightColor);
    lastHighlightColorHex_ = hex;
    editor_menus::pushRecentColor(recentHighlightColors_, hex);
    toggleColorAttribution(std::make_shared<docedit::QvHighlightAttribution>(hex));
}

EditorFormatting::ActiveStyles EditorFormatting::getActiveStylesAtSelection() const {
    using namespace detail_rich_doc_editor_formatting;
    ActiveStyles out;
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    const docedit::Document* document = context_.document();
    if (!sel || !document || !sel->extent.position.isText()) return out;
    const auto* node = docedit::asText(document->nodeById(sel->extent.nodeId));
    if (!node || node->text().isEmpty()) return out;
    const int len = node->text().length();
    int index = sel->extent.position.offset;
    if (sel->isCollapsed()) {
        index = index == 0 ? 0 : index - 1;
    } else if (sel->base.nodeId == sel->extent.nodeId && sel->base.position.isText()) {
        index = std::min(sel->base.position.offset, sel->extent.position.offset);
    }
    index = std::clamp(index, 0, len - 1);
    for (const auto& a : node->text().attributionsAt(index)) {
        if (const auto* h = dynamic_cast<const docedit::QvHighlightAttribution*>(a.get())) {
            out.highlightHex = withoutHash(h->color());
        } else if (const auto* t = dynamic_cast<const docedit::QvTextColorAttribution*>(a.get())) {
            out.textColorHex = withoutHash(t->color());
        } else if (const auto* s = dynamic_cast<const docedit::QvFontSizeAttribution*>(a.get())) {
            out.fontScale = s->scale();
        }
    }
    return out;
}

std::optional<QString> EditorFormatting::getActiveAlignAtSelection() const {
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    const docedit::Document* document = context_.document();
    if (!sel || !document) return std::nullopt;
    const int a = document->indexOf(sel->base.nodeId);
    const int b = document->indexOf(sel->extent.nodeId);
    if (a < 0 || b < 0) return std::nullopt;
    std::optional<QString> answer;
    const auto& all = document->nodes();
    for (int i = std::min(a, b); i <= std::max(a, b); ++i) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(all.at(i));
        if (!p) continue;
        const QVariant v = p->metadata().value(QStringLiteral("textAlign"));
        const QString align = v.typeId() == QMetaType::QString ? v.toString() : QStringLiteral("left");
        if (!answer) {
            answer = align;
        } else if (*answer != align) {
            return std::nullopt;
        }
    }
    return answer;
}

double EditorFormatting::fontSizeHeadingFactor() const {
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    if (!sel || !context_.document()) return 1.0;
    const auto node = context_.document()->nodeById(sel->extent.nodeId);
    if (!node) return 1.0;
    static const std::pair<const char*, double> kFactors[] = {
        {"header1", 2.0}, {"header2", 1.5}, {"header3", 1.25}, {"header4", 1.125}};
    for (const auto& [name, factor] : kFactors) {
        if (doc_codec::blockTypeIs(*node, QLatin1String(name))) return factor;
    }
    // The app's headings carry their level, not "headerN": the factor is the
    // size they are drawn at, so the label and a chosen size agree with it.
    const double base = host_.runtimeFontSize();
    if (const auto level = host_.headingLevelOf(*node); level && base > 0) return host_.headingSizeForLevel(*level) / base;
    return 1.0;
}

double EditorFormatting::shownFontSize() const {
    return getActiveStylesAtSelection().fontScale.value_or(1.0) * host_.runtimeFontSize() * fontSizeHeadingFactor();
}

QString EditorFormatting::fontSizeLabel() const { return editor_menus::formatFontSize(shownFontSize()); }

void EditorFormatting::chooseFontSize(double size) {
    const double base = host_.runtimeFontSize() * fontSizeHeadingFactor();
    if (base <= 0) return;
    const double scale = size / base;
    if (context_.params().controller) {
        context_.params().controller->fontSize(scale);
    } else if (std::abs(scale - 1.0) >= 0.01) {
        toggleColorAttribution(std::make_shared<docedit::QvFontSizeAttribution>(scale));
    } else {
        removeAttributionOfType(QStringLiteral("font_size"));
    }
    host_.skipNextSelectionToolbar();
}
