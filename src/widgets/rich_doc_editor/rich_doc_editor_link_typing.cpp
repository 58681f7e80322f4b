// Links in text while it is edited: a web link stays whole when a character
// is typed inside it, a wiki link that grew over typed text is cut back to its
// title, and the arrow and deletion keys treat link syntax as one unit.
#include "widgets/rich_doc_editor/rich_doc_editor_link_typing.h"

#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include "core/doc_editor/edit_requests.h"
#include "core/links/link_syntax.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>

namespace detail_rich_doc_editor_links {

using namespace docedit;

bool isWikiLink(const Attribution& a) { return dynamic_cast<const WikiLinkAttribution*>(&a) != nullptr; }

struct LinkCaret {
    std::shared_ptr<const ParagraphNode> paragraph;
    int offset = 0;
};

std::optional<LinkCaret> paragraphCaret(const KeyContext& ctx) {
    const auto& sel = ctx.composer().selection();
    if (!sel || !sel->isCollapsed() || !sel->extent.position.isText()) return std::nullopt;
    auto p = std::dynamic_pointer_cast<const ParagraphNode>(ctx.document().nodeById(sel->extent.nodeId));
    if (!p) return std::nullopt;
    return LinkCaret{p, sel->extent.position.offset};
}

void placeLinkCaret(KeyContext& ctx, const QString& id, int offset, TextAffinity affinity) {
    ctx.editor.execute(request<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(id, offset, affinity)), reason::kUserInteraction));
}

void selectWhole(KeyContext& ctx, const QString& id, int start, int end) {
    ctx.editor.execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text(id, start), DocumentPosition::text(id, end)},
        reason::kUserInteraction));
    ctx.composer().clearTypingStyles();
}

// The text with every span that still fits it.
AttributedText cloneAttributedTextKeepingAllSpans(const AttributedText& text) {
    AttributedText copy(text.text());
    if (text.isEmpty()) return copy;
    for (const auto& s : text.spans()) {
        if (s.end < 0 || s.start > text.length() - 1) continue;
        copy.tryAddAttribution(s.attribution, s.start, s.end);
    }
    return copy;
}

}  // namespace detail_rich_doc_editor_links

EditorLinkTyping::EditorLinkTyping(EditorContext& context) : context_(context) {}

EditorLinkTyping::~EditorLinkTyping() = default;

bool EditorLinkTyping::applyStickyWebLinkAtCaretIfNeeded(const QString& nodeId) {
    using namespace detail_rich_doc_editor_links;
    docedit::Document* document = context_.document();
    docedit::DocumentComposer* composer = context_.composer();
    if (!document || !composer) return false;
    const auto& sel = composer->selection();
    if (!sel || !sel->isCollapsed() || sel->extent.nodeId != nodeId || !sel->extent.position.isText()) return false;
    const auto* paragraph = docedit::nodeAs<docedit::ParagraphNode>(document->nodeById(nodeId));
    if (!paragraph) return false;
    const auto& text = paragraph->text();
    const int c = sel->extent.position.offset;
    if (text.length() < 3 || c - 2 < 0 || c >= text.length()) return false;
    const auto before = EditorLinks::linkAtIndex(text, c - 2);
    const auto after = EditorLinks::linkAtIndex(text, c);
    if (!before || !after || before->url() != after->url() || EditorLinks::linkAtIndex(text, c - 1)) return false;
    docedit::AttributedText changed = cloneAttributedTextKeepingAllSpans(text);
    if (!changed.tryAddAttribution(before, c - 1, c - 1)) return false;
    context_.execute(docedit::RequestBatch{
        docedit::request<docedit::ReplaceNodeRequest>(
            nodeId, std::make_shared<docedit::ParagraphNode>(nodeId, std::move(changed), paragraph->metadata())),
        docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(nodeId, c)),
            docedit::reason::kUserInteraction)});
    return true;
}

void EditorLinkTyping::scheduleWikiLinkRepairIfNeeded(const QString& nodeId) {
    if (wikiRepairRunning_ || wikiRepairScheduled_) return;
    wikiRepairNodeId_ = nodeId;
    wikiRepairScheduled_ = true;
    wikiRepairTimer_ = context_.timers().startSingleShot(std::chrono::milliseconds(50), [this] {
        auto keep = std::move(wikiRepairTimer_);
        wikiRepairScheduled_ = false;
        const auto id = std::exchange(wikiRepairNodeId_, std::nullopt);
        docedit::Document* document = context_.document();
        if (!context_.mounted() || !document || !id) return;
        const docedit::NodePtr node = document->nodeById(*id);
        if (docedit::asText(node)) repairWikiLinkAttributions(node);
    });
}

void EditorLinkTyping::repairWikiLinkAttributions(const docedit::NodePtr& node) {
    using namespace detail_rich_doc_editor_links;
    const auto* textNode = docedit::asText(node);
    if (wikiRepairRunning_ || !textNode || textNode->text().isEmpty()) return;
    const docedit::AttributedText seen = textNode->text();
    const QString raw = seen.text();
    struct Grown {
        int start;
        int end;
    };
    QList<Grown> grown;
    bool anyWiki = false;
    for (const auto& span : seen.spans()) {
        const auto* wiki = dynamic_cast<const docedit::WikiLinkAttribution*>(span.attribution.get());
        if (!wiki) continue;
        anyWiki = true;
        const QString covered = raw.mid(span.start, span.end - span.start + 1);
        if (wiki->target().size() < covered.size() && covered.startsWith(wiki->target()))
            grown.append({span.start, span.start + int(wiki->target().size()) - 1});
    }
    if (!anyWiki || grown.isEmpty()) return;
    wikiRepairRunning_ = true;
    docedit::AttributedText repaired(raw);
    try {
        for (const auto& span : seen.spans()) {
            int start = std::clamp(span.start, 0, repaired.length() - 1);
            int end = std::clamp(span.end, 0, repaired.length() - 1);
            if (isWikiLink(*span.attribution)) {
                for (const auto& g : grown) {
                    if (g.start == span.start) end = g.end;
                }
            }
            repaired.tryAddAttribution(span.attribution, start, end);
        }
    } catch (...) {
        wikiRepairRunning_ = false;
        return;
    }
    const QString id = node->id();
    docedit::Document* doc = context_.document();
    context_.addPostFrameCallback([this, doc, id, seen, repaired] {
        wikiRepairRunning_ = false;
        docedit::Document* document = context_.document();
        if (!context_.mounted() || document != doc) return;
        const int index = document->indexOf(id);
        if (index < 0) return;
        const docedit::NodePtr now = document->nodeAt(index);
        const auto* text = docedit::asText(now);
        // Typing since the check wins: the repair is dropped.
        if (!text || text->text() != seen) return;
        docedit::NodePtr replacement;
        if (const auto* p = docedit::nodeAs<docedit::ParagraphNode>(now)) {
            replacement = std::make_shared<docedit::ParagraphNode>(id, repaired, p->metadata());
        } else if (const auto* t = docedit::nodeAs<docedit::TaskNode>(now)) {
            replacement = std::make_shared<docedit::TaskNode>(id, repaired, t->isComplete(), t->indent());
        } else if (const auto* l = docedit::nodeAs<docedit::ListItemNode>(now)) {
            replacement = std::make_shared<docedit::ListItemNode>(id, l->type(), repaired, l->indent());
        }
        if (!replacement) return;
        document->deleteNode(id);
        document->insertNodeAt(index, replacement);
    });
}

docedit::ExecutionInstruction EditorLinkTyping::fixLinkNavigationAtomically(docedit::KeyContext& ctx,
                                                                             const docedit::KeyEventInfo& e) {
    using namespace detail_rich_doc_editor_links;
    using EI = docedit::ExecutionInstruction;
    if (!e.isDownOrRepeat() || (e.key != Qt::Key_Right && e.key != Qt::Key_Left)) return EI::NotHandled;
    const auto caret = paragraphCaret(ctx);
    if (!caret) return EI::NotHandled;
    const QString t = caret->paragraph->text().text();
    const int n = int(t.size());
    const int c = caret->offset;
    const QString id = caret->paragraph->id();
    auto at = [&t, n](int i, const char* s) {
        const QString needle = QString::fromLatin1(s);
        return i >= 0 && i + needle.size() <= n && QStringView(t).mid(i, needle.size()) == needle;
    };
    if (e.key == Qt::Key_Right) {
        if (c >= n) return EI::NotHandled;
        std::optional<int> to;
        if (at(c, "[[")) to = c + 2;
        else if (at(c - 1, "[[")) to = c + 1;
        else if (at(c, "]]")) to = c + 2;
        else if (at(c, "[") && t.indexOf(QStringLiteral("]("), c) >= 0) to = c + 1;
        else if (at(c, "](")) {
            const int close = t.indexOf(u')', c + 2);
            if (close < 0) return EI::NotHandled;
            to = close + 1;
        } else if (at(c, ")") && t.lastIndexOf(QStringLiteral("]("), c) >= 0) to = c + 1;
        if (!to) return EI::NotHandled;
        placeLinkCaret(ctx, id, *to, docedit::TextAffinity::Downstream);
        return EI::Handled;
    }
    if (c < 1) return EI::NotHandled;
    std::optional<int> to;
    if (at(c - 2, "]]") || at(c - 2, "[[")) to = c - 2;
    else if (at(c - 1, "[[")) to = c - 1;
    else if (at(c - 1, ")") && c >= 2 && t.lastIndexOf(QStringLiteral("]("), c - 2) >= 0)
        to = t.lastIndexOf(QStringLiteral("]("), c - 2) + 1;
    else if (at(c - 2, "](")) return EI::NotHandled;
    else if (at(c - 1, "[") && t.indexOf(QStringLiteral("]("), c) >= 0) to = c - 1;
    if (!to) return EI::NotHandled;
    placeLinkCaret(ctx, id, *to, docedit::TextAffinity::Upstream);
    return EI::Handled;
}

docedit::ExecutionInstruction EditorLinkTyping::fixLinkDeletionProtection(docedit::KeyContext& ctx,
                                                                           const docedit::KeyEventInfo& e) {
    using namespace detail_rich_doc_editor_links;
    using EI = docedit::ExecutionInstruction;
    if (!e.isDownOrRepeat() || (e.key != Qt::Key_Backspace && e.key != Qt::Key_Delete)) return EI::NotHandled;
    const auto caret = paragraphCaret(ctx);
    if (!caret) return EI::NotHandled;
    const QString t = caret->paragraph->text().text();
    const int i = e.key == Qt::Key_Backspace ? caret->offset - 1 : caret->offset;
    if (i < 0 || i >= t.size()) return EI::NotHandled;
    const QString id = caret->paragraph->id();
    static const QRegularExpression wiki(QStringLiteral("\\[\\[.*?\\]\\]"));
    for (auto it = wiki.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        if (i >= m.capturedStart() && i < m.capturedEnd()) {
            selectWhole(ctx, id, m.capturedStart(), m.capturedEnd());
            return EI::Handled;
        }
    }
    static const QRegularExpression markdown(QStringLiteral("\\[([^\\]]+)\\]\\(([^)]+)\\)"));
    for (auto it = markdown.globalMatch(t); it.hasNext();) {
        const auto m = it.next();
        if (i < m.capturedStart() || i >= m.capturedEnd()) continue;
        const int labelStart = m.capturedStart() + 1;
        if (i >= labelStart && i < labelStart + m.capturedLength(1)) return EI::NotHandled;
        selectWhole(ctx, id, m.capturedStart(), m.capturedEnd());
        return EI::Handled;
    }
    return EI::NotHandled;
}
