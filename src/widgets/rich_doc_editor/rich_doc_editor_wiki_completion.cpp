// The list offered while a wiki link is typed: "[[" lists note titles, "#"
// or "#^" after a link lists that note's headings or blocks. Choosing a note
// title writes "[[Title]]" and links it once the caret leaves the brackets.
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include "core/doc_editor/edit_requests.h"
#include "core/editor/editor_scroll_port.h"
#include "core/links/link_edits.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace detail_rich_doc_editor_wiki_completion {

using namespace docedit;

struct WikiCaret {
    const ParagraphNode* paragraph = nullptr;
    int offset = 0;
};

std::optional<WikiCaret> collapsedParagraphCaret(const Document* document, const DocumentComposer* composer) {
    if (!document || !composer) return std::nullopt;
    const auto& sel = composer->selection();
    if (!sel || !sel->isCollapsed() || !sel->extent.position.isText()) return std::nullopt;
    const auto* p = nodeAs<ParagraphNode>(document->nodeById(sel->extent.nodeId));
    if (!p) return std::nullopt;
    return WikiCaret{p, sel->extent.position.offset};
}

bool isWikiAttribution(const Attribution& a) {
    return dynamic_cast<const WikiLinkAttribution*>(&a) != nullptr ||
           dynamic_cast<const WikiSyntaxAttribution*>(&a) != nullptr;
}

}  // namespace detail_rich_doc_editor_wiki_completion

void EditorLinks::checkForWikiLinkTrigger() {
    using namespace detail_rich_doc_editor_wiki_completion;
    maybeFinalizePendingWikiLink();
    if (std::exchange(skipNextWikiTriggerCheck_, false)) return;
    const auto caret = collapsedParagraphCaret(context_.document(), context_.composer());
    if (!caret) {
        dismissWikiLinkOverlay();
        return;
    }
    const auto& text = caret->paragraph->text();
    const int c = std::clamp(caret->offset, 0, text.length());
    // Inside a link already made there is nothing to complete.
    if (!text.isEmpty()) {
        const int probe = std::clamp(c - 1, 0, text.length() - 1);
        for (const auto& a : text.attributionsAt(probe)) {
            if (isWikiAttribution(*a)) {
                dismissWikiLinkOverlay();
                return;
            }
        }
    }
    const int from = std::max(0, c - links::kWikiTriggerWindow);
    const auto trigger = links::matchWikiTrigger(text.text().mid(from, c - from));
    if (trigger && trigger->kind == links::WikiTrigger::Kind::brackets) {
        openWikiCompletion(from + trigger->at, trigger->query);
        return;
    }
    if (trigger) {
        const int h = from + trigger->at;
        if (h >= 1) {
            if (const auto start = wikiLinkSpanStartCovering(*caret->paragraph, h - 1)) {
                for (const auto& a : text.attributionsAt(h - 1)) {
                    const auto* wiki = dynamic_cast<const docedit::WikiLinkAttribution*>(a.get());
                    if (!wiki) continue;
                    const QString title = wiki->target().section(QLatin1Char('#'), 0, 0);
                    openWikiCompletion(*start, title + QLatin1Char('#') +
                                                   (trigger->blockMode ? QStringLiteral("^") : QString()) +
                                                   trigger->query);
                    return;
                }
            }
        }
    }
    dismissWikiLinkOverlay();
}

std::optional<int> EditorLinks::wikiLinkSpanStartCovering(const docedit::ParagraphNode& paragraph,
                                                          int offset) const {
    for (const auto& span : paragraph.text().spans()) {
        if (span.start <= offset && span.end >= offset &&
            dynamic_cast<const docedit::WikiLinkAttribution*>(span.attribution.get()))
            return span.start;
    }
    return std::nullopt;
}

void EditorLinks::openWikiCompletion(int triggerStart, const QString& query) {
    wikiList_.triggerStart = triggerStart;
    if (!query.contains(QLatin1Char('#'))) {
        wikiList_.loading = false;
        const auto& find = context_.params().queryWikiLinks;
        const QStringList titles = find ? find(query) : QStringList();
        if (titles.isEmpty()) {
            dismissWikiLinkOverlay();
            return;
        }
        wikiList_.entries.clear();
        for (const QString& t : titles) wikiList_.entries.append(links::WikiCompletion{t, t, t, std::nullopt});
        wikiList_.selected = 0;
        presentWikiOverlay();
        return;
    }
    const QString asked = query.section(QLatin1Char('#'), 0, 0).trimmed();
    QString rest = query.section(QLatin1Char('#'), 1);
    const bool blockMode = rest.startsWith(QLatin1Char('^'));
    if (blockMode) rest.remove(0, 1);
    // The known title that matches, the same of several whatever their order.
    const std::optional<QString> known = context_.params().existingNoteTitles.findIgnoringCase(asked);
    if (!known) {
        dismissWikiLinkOverlay();
        return;
    }
    const QString title = *known;
    const bool isOpenNote = context_.params().noteTitle.trimmed().compare(title, Qt::CaseInsensitive) == 0;
    if (const auto cached = wikiBlockCache_.constFind(title.toLower()); cached != wikiBlockCache_.cend()) {
        wikiList_.loading = false;
        applyWikiBlockCandidates(*cached, blockMode, rest, title, isOpenNote);
        return;
    }
    if (!context_.params().fetchNoteBlocks) {
        dismissWikiLinkOverlay();
        return;
    }
    wikiList_.loading = true;
    wikiList_.entries.clear();
    wikiList_.selected = 0;
    presentWikiOverlay();
    const quint64 request = ++wikiList_.requests;
    auto fetching = fetchWikiBlockCandidates(request, title, blockMode, rest, isOpenNote);
}

QCoro::Task<> EditorLinks::fetchWikiBlockCandidates(quint64 request, QString title, bool blockMode,
                                                    QString query, bool isOpenNote) {
    QPointer<EditorLinks> self(this);
    std::optional<QList<links::NoteBlockInfo>> blocks;
    try {
        auto fetch = context_.params().fetchNoteBlocks(title);
        blocks = co_await std::move(fetch);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[WikiCompletion] fetch failed:" << e.what();
    }
    // Only the latest fetch counts, and only while its list is up.
    if (!self || !context_.mounted() || request != wikiList_.requests || !wikiList_.showing) co_return;
    if (!blocks) {
        wikiList_.loading = false;
        dismissWikiLinkOverlay();
        co_return;
    }
    wikiBlockCache_.insert(title.toLower(), *blocks);
    wikiList_.loading = false;
    applyWikiBlockCandidates(*blocks, blockMode, query, title, isOpenNote);
}

void EditorLinks::applyWikiBlockCandidates(const QList<links::NoteBlockInfo>& blocks, bool blockMode,
                                           const QString& query, const QString& noteTitle, bool isOpenNote) {
    const auto entries = links::buildInlineWikiCompletions(blockMode, blocks, noteTitle, isOpenNote, query);
    if (entries.isEmpty()) {
        dismissWikiLinkOverlay();
        return;
    }
    wikiList_.entries = entries;
    wikiList_.selected = 0;
    presentWikiOverlay();
}

void EditorLinks::presentWikiOverlay() {
    wikiList_.showing = true;
    wikiList_.scroll = 0;
    Q_EMIT wikiCompletionChanged();
}

void EditorLinks::dismissWikiLinkOverlay() {
    const bool was = wikiList_.showing || wikiList_.loading;
    wikiList_.showing = false;
    wikiList_.loading = false;
    wikiList_.entries.clear();
    wikiList_.selected = 0;
    if (was) Q_EMIT wikiCompletionChanged();
}

std::optional<QRectF> EditorLinks::wikiCompletionBox() const {
    EditorLayoutPort* layout = context_.layoutPort();
    const auto overlay = host_.overlayRect();
    if (!wikiList_.showing || !layout || !context_.composer() || !overlay) return std::nullopt;
    const auto sel = context_.composer()->selection();
    const auto box = layout->editorGlobalRect();
    if (!sel || !box) return std::nullopt;
    const auto caret = layout->rectForPosition(sel->extent);
    if (!caret) return std::nullopt;
    EditorScrollPort* scrolling = context_.scrollPort();
    const double scroll = scrolling && scrolling->hasPosition() ? scrolling->offset() : 0.0;
    const QPointF topLeft = host_.toOverlay(box->topLeft() + QPointF(caret->left(), caret->top() - scroll));
    return links::placeWikiCompletionList(QRectF(topLeft, caret->size()), overlay->size(),
                                          int(wikiList_.entries.size()), wikiList_.loading);
}

docedit::ExecutionInstruction EditorLinks::wikiLinkKeyboardAction(docedit::KeyContext& ctx,
                                                                  const docedit::KeyEventInfo& e) {
    using namespace detail_rich_doc_editor_wiki_completion;
    using EI = docedit::ExecutionInstruction;
    if (!e.isDownOrRepeat() || !wikiList_.showing) return EI::NotHandled;
    const int count = int(wikiList_.entries.size());
    if (count == 0 && !wikiList_.loading) return EI::NotHandled;
    if (count == 0) {
        if (e.key == Qt::Key_Escape) {
            dismissWikiLinkOverlay();
            return EI::Handled;
        }
        const bool swallowed = e.key == Qt::Key_Down || e.key == Qt::Key_Up || e.isEnter();
        return swallowed ? EI::Handled : EI::NotHandled;
    }
    if (e.key == Qt::Key_Down || e.key == Qt::Key_Up) {
        const int step = e.key == Qt::Key_Down ? 1 : -1;
        wikiList_.selected = (wikiList_.selected + step + count) % count;
        scrollToSelectedWikiLink();
        Q_EMIT wikiCompletionChanged();
        return EI::Handled;
    }
    if (e.isEnter()) {
        const auto caret = collapsedParagraphCaret(&ctx.document(), &ctx.composer());
        const int t = wikiList_.triggerStart;
        if (caret && t >= 0 && caret->offset >= t && caret->offset <= caret->paragraph->text().length()) {
            const auto chosen = wikiList_.entries.value(std::clamp(wikiList_.selected, 0, count - 1));
            insertWikiLink(chosen.target, t, chosen.label);
            return EI::Handled;
        }
        dismissWikiLinkOverlay();
        return EI::NotHandled;
    }
    if (e.key == Qt::Key_Escape) {
        dismissWikiLinkOverlay();
        return EI::Handled;
    }
    return EI::NotHandled;
}

void EditorLinks::scrollToSelectedWikiLink() {
    wikiList_.scroll = links::scrollToWikiRow(wikiList_.selected, wikiList_.scroll, wikiList_.viewport);
}

void EditorLinks::insertWikiLink(const QString& target, int triggerStart, const QString& label) {
    using namespace detail_rich_doc_editor_wiki_completion;
    clearWikiLinkPending();
    const auto caret = collapsedParagraphCaret(context_.document(), context_.composer());
    if (!caret) return;
    const auto* paragraph = caret->paragraph;
    const QString raw = paragraph->text().text();
    int c = std::clamp(caret->offset, 0, int(raw.size()));
    const int t = std::clamp(triggerStart, 0, c);
    const QString id = paragraph->id();
    if (target.contains(QLatin1Char('#'))) {
        static const QRegularExpression closing(QStringLiteral("^[^\\[\\n]*?\\]\\]"));
        const auto m = closing.match(QStringView(raw).mid(c));
        if (m.hasMatch()) c += int(m.capturedLength());
        insertWikiLinkCore(label, id, c, t, target);
    } else {
        skipNextWikiTriggerCheck_ = true;
        pendingWikiLink_ = PendingWikiLink{target, id, t};
        const int from = std::min(t + 2, c);
        const docedit::AttributedText replaced = links::spliceKeepingSpans(
            paragraph->text(), from, c, docedit::AttributedText(target + QStringLiteral("]]")));
        const int caretAt = from + int(target.size());
        context_.execute(docedit::RequestBatch{
            docedit::request<docedit::ReplaceNodeRequest>(
                id, std::make_shared<docedit::ParagraphNode>(id, replaced, paragraph->metadata())),
            docedit::request<docedit::ChangeSelectionRequest>(
                docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, caretAt)),
                docedit::reason::kUserInteraction)});
    }
    dismissWikiLinkOverlay();
    host_.ensureFocus();
}

void EditorLinks::insertWikiLinkCore(const QString& shown, const QString& nodeId, int end, int start,
                                     const QString& target) {
    const QString s = shown.isEmpty() ? target : shown;
    if (s.isEmpty() || target.trimmed().isEmpty() || !context_.document()) return;
    const auto* paragraph = docedit::nodeAs<docedit::ParagraphNode>(context_.document()->nodeById(nodeId));
    if (!paragraph) return;
    const int n = paragraph->text().length();
    const int t = std::clamp(start, 0, n);
    const int e = std::clamp(end, t, n);
    docedit::AttributedText linked(s);
    linked.addAttribution(std::make_shared<docedit::WikiLinkAttribution>(target), 0, int(s.size()) - 1);
    const docedit::AttributedText text = links::spliceKeepingSpans(paragraph->text(), t, e, linked);
    context_.execute(docedit::RequestBatch{
        docedit::request<docedit::ReplaceNodeRequest>(
            nodeId, std::make_shared<docedit::ParagraphNode>(nodeId, text, paragraph->metadata())),
        docedit::request<docedit::ChangeSelectionRequest>(
            docedit::DocumentSelection::collapsed(
                docedit::DocumentPosition::text(nodeId, t + int(s.size()), docedit::TextAffinity::Downstream)),
            docedit::reason::kUserInteraction)});
    removeWikiLinkFromComposerPreferences();
}

void EditorLinks::removeWikiLinkFromComposerPreferences() {
    if (!context_.composer()) return;
    const auto styles = context_.composer()->typingStyles();
    docedit::AttributionList kept;
    for (const auto& a : styles) {
        if (!dynamic_cast<const docedit::WikiLinkAttribution*>(a.get())) kept.append(a);
    }
    if (kept.size() != styles.size()) context_.composer()->setTypingStyles(kept);
}

void EditorLinks::maybeFinalizePendingWikiLink() {
    if (!pendingWikiLink_ || !context_.document() || !context_.composer()) return;
    const auto& sel = context_.composer()->selection();
    if (sel && sel->isCollapsed() && sel->extent.position.isText() && sel->extent.nodeId == pendingWikiLink_->nodeId) {
        const docedit::NodePtr node = context_.document()->nodeById(sel->extent.nodeId);
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
        if (!p && node) {
            pendingWikiLink_.reset();
            return;
        }
        if (p) {
            const int c = sel->extent.position.offset;
            if (QStringView(p->text().text()).mid(c, 2) == QLatin1String("]]")) return;
        }
    }
    finalizePendingWikiLink();
}

void EditorLinks::finalizePendingWikiLink() {
    const auto pending = std::exchange(pendingWikiLink_, std::nullopt);
    if (!pending || !context_.document()) return;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(context_.document()->nodeById(pending->nodeId));
    if (!p) return;
    const QString bracketed = QStringLiteral("[[") + pending->target + QStringLiteral("]]");
    if (QStringView(p->text().text()).mid(pending->start, bracketed.size()) != bracketed) return;
    insertWikiLinkCore(QString(), pending->nodeId, pending->start + int(bracketed.size()), pending->start,
                       pending->target);
}
