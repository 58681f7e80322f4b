// Ghost text: the completion offered after a pause at a line's or a
// paragraph's end, its request, its showing, taking and dismissal.
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

bool EditorAi::isGhostTextEnabled() const {
    const RichDocEditorParams& p = s_.params();
    if (tornDown_ || !p.ghostTextEnabled || p.noteHasPassword || !s_.mounted()) return false;
    return backend_->providerConfigured();
}

void EditorAi::resetGhostTextTimer() {
    dismissGhostText();
    ghostTimer_.reset();
    if (!isGhostTextEnabled()) return;
    ghostTimer_ = s_.context().timers().startSingleShot(kGhostIdle, [this] {
        auto fired = std::move(ghostTimer_);
        if (s_.mounted()) tryShowGhostText();
    });
}

bool EditorAi::isCaretAtLineOrParagraphEnd(const docedit::DocumentPosition& caret) const {
    docedit::Document* doc = s_.document();
    if (!doc) return false;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(doc->nodeById(caret.nodeId));
    if (!p) return false;
    if (!caret.position.isText()) return true;
    const QString& text = p->text().text();
    if (caret.position.offset >= text.size()) return true;
    return text.mid(caret.position.offset).trimmed().isEmpty();
}

QString EditorAi::ghostTextContext(const docedit::DocumentPosition& caret) const {
    docedit::Document* doc = s_.document();
    if (!doc) return {};
    const int index = doc->indexOf(caret.nodeId);
    if (index < 0) return {};
    QString out;
    for (int i = std::max(0, index - 4); i <= index; ++i) {
        const docedit::NodePtr node = doc->nodeAt(i);
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
        if (!p || blocks::isVirtualNodeId(node->id())) continue;
        const QString& text = p->text().text();
        if (i < index) out += text + QLatin1Char('\n');
        else out += caret.position.isText() ? text.left(std::clamp(caret.position.offset, 0, int(text.size()))) : text;
    }
    return out;
}

void EditorAi::tryShowGhostText() {
    if (!isGhostTextEnabled() || suggestion_ || instruction_ || templateDialog_) return;
    const auto sel = s_.getCurrentSelection();
    if (!sel || !sel->isCollapsed()) return;
    if (!isCaretAtLineOrParagraphEnd(sel->extent)) return;
    const QString context = ghostTextContext(sel->extent);
    if (context.isEmpty()) return;
    AiWritingHandle handle;
    try {
        handle = backend_->requestCompletion(context, s_.params().noteId, s_.params().noteTitle);
    } catch (...) {
        return;
    }
    ghostRequestId_ = handle.jobId;
    ghostStream_ = handle.stream;
    const int generation = ++ghostGeneration_;
    auto buffer = std::make_shared<QString>();
    auto shown = std::make_shared<bool>(false);
    auto live = [this, generation] { return generation == ghostGeneration_ && s_.mounted() && !tornDown_; };
    AiTextBroadcast::Listener l;
    l.onPiece = [this, live, buffer, shown](const QString& piece) {
        if (!live()) return;
        *buffer += piece;
        if (buffer->size() <= 3) return;
        if (*shown) ghost_.updateText(*buffer);
        else {
            showGhostTextAtCursor(*buffer);
            *shown = true;
        }
    };
    l.onError = [this, live](std::exception_ptr) {
        if (live()) finishGhostRequest();
    };
    l.onDone = [this, live, buffer, shown] {
        if (!live()) return;
        if (!buffer->isEmpty()) {
            if (*shown) ghost_.updateText(*buffer);
            else showGhostTextAtCursor(*buffer);
        }
        finishGhostRequest();
    };
    ghostListenId_ = handle.stream->listen(std::move(l));
}

void EditorAi::finishGhostRequest() {
    ghostRequestId_.reset();
    if (ghostStream_) ghostStream_->unlisten(ghostListenId_);
    ghostStream_.reset();
}

void EditorAi::showGhostTextAtCursor(const QString& text) {
    if (!s_.mounted() || text.trimmed().isEmpty()) return;
    const auto sel = s_.getCurrentSelection();
    if (!sel || !sel->isCollapsed()) return;
    EditorLayoutPort* layout = s_.viewPorts().layoutPort();
    if (!layout) return;
    const auto caret = layout->rectForPosition(sel->extent);
    const auto box = layout->editorGlobalRect();
    if (!caret || !box || box->isEmpty()) return;
    // Content coordinates: the editor's painter draws it beside the caret.
    const QPointF at = caret->topRight();
    const double maxWidth = AiGhostTextController::clampWidth(box->width() - at.x());
    QColor color = panelInk();
    ghost_.show(at, QFont(), color, [this](const QString& accepted) { acceptGhostText(accepted); }, maxWidth, text);
    ghostHideTimer_ = s_.context().timers().startSingleShot(kGhostHide, [this] {
        auto fired = std::move(ghostHideTimer_);
        if (s_.mounted()) dismissGhostText();
    });
}

void EditorAi::acceptGhostText(const QString& text) {
    using namespace docedit;
    if (text.trimmed().isEmpty() || !s_.document()) return;
    const auto sel = s_.getCurrentSelection();
    if (!sel || !sel->isCollapsed()) return;
    s_.history().pushHistorySnapshot(QStringLiteral("ghost_text_accept"), true);
    try {
        const NodePtr block = s_.document()->nodeById(sel->extent.nodeId);
        const auto* p = nodeAs<ParagraphNode>(block);
        if (!p) return;
        const int len = p->text().length();
        const int at = sel->extent.position.isText() ? std::clamp(sel->extent.position.offset, 0, len) : len;
        QString insert = text;
        insert.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        insert.replace(QLatin1Char('\n'), QLatin1Char(' '));
        insert.replace(QLatin1Char('\r'), QLatin1Char(' '));
        s_.context().execute({request<InsertTextRequest>(DocumentPosition::text(block->id(), at), insert, AttributionList{}),
                              request<ChangeSelectionRequest>(
                                  DocumentSelection::collapsed(DocumentPosition::text(block->id(), at + int(insert.size()))),
                                  reason::kUserInteraction)});
        s_.drafts().emitDraftNowFromDoc(QStringLiteral("ghost_text_accept"));
    } catch (...) {
        s_.commands().undoWys();
    }
}

void EditorAi::dismissGhostText() {
    ghostHideTimer_.reset();
    ghost_.dismiss();
    ++ghostGeneration_;
    if (ghostRequestId_) backend_->cancelWriting(*ghostRequestId_);
    finishGhostRequest();
}

void EditorAi::onScroll() {
    if (ghost_.isVisible()) dismissGhostText();
}
