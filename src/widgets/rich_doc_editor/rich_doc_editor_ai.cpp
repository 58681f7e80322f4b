#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"

#include "core/ai/ai_service.h"
#include "core/ai/writing/ai_graph_merge.h"
#include "core/ai/writing/ai_write_back_service.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "models/canvas/canvas_data.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"
#include "widgets/editor_pane/snack_bar_host.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

namespace detail_rich_doc_editor_ai {

using namespace docedit;

int offsetOf(const DocumentPosition& p) { return p.position.isText() ? p.position.offset : 0; }

bool isTextBlock(const NodePtr& n) { return asText(n) != nullptr; }

const QString& removedChars() {
    static const QString chars = [] {
        QString s;
        for (char16_t c : {u'\u200B', u'\u200C', u'\u200D', u'\u200E', u'\u200F', u'\u2060', u'\u2061', u'\u2062',
                           u'\u2063', u'\u2064', u'\uFEFF'})
            s += QChar(c);
        return s;
    }();
    return chars;
}

QString withoutInvisibles(QString text) {
    for (QChar c : removedChars()) text.remove(c);
    return text;
}

std::optional<Json> canvasOf(const NodePtr& node) {
    if (!nodeAs<ParagraphNode>(node)) return std::nullopt;
    return doc_codec::metaObject(node->meta(QStringLiteral("canvasData")));
}

// The end whose block comes later in the document; in one block the larger offset.
std::optional<DocumentSelection> collapsedAtLaterEnd(const Document& doc, const DocumentSelection& sel) {
    const int bi = doc.indexOf(sel.base.nodeId);
    const int ei = doc.indexOf(sel.extent.nodeId);
    if (bi < 0 || ei < 0) return sel;
    const bool extentLater = ei != bi ? ei > bi : offsetOf(sel.extent) >= offsetOf(sel.base);
    return DocumentSelection::collapsed(extentLater ? sel.extent : sel.base);
}

void caretAtEndOf(RichDocEditorState& s, const NodePtr& node, int extra = -1) {
    const auto* text = asText(node);
    if (!text) return;
    const int at = extra >= 0 ? extra : text->text().length();
    s.editor()->execute({request<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(node->id(), at)), reason::kUserInteraction)});
}

}  // namespace detail_rich_doc_editor_ai

bool EditorAiBackend::providerConfigured() const { return AiService::instance().provider() != nullptr; }
AiWritingHandle EditorAiBackend::request(AiWritingAction action, std::optional<QString> noteId,
                                         std::optional<QString> noteTitle, QString text, AiWritingOptions options) {
    return AiWritingService::instance().request(action, std::move(noteId), std::move(noteTitle), std::move(text),
                                                std::move(options));
}
AiWritingHandle EditorAiBackend::requestWithHistory(AiWritingAction action, QString instruction,
                                                    QList<AiMessage> history, std::optional<QString> noteId) {
    return AiWritingService::instance().requestWithHistory(action, std::move(instruction), std::move(history),
                                                           std::move(noteId));
}
AiWritingHandle EditorAiBackend::requestCompletion(QString context, std::optional<QString> noteId,
                                                   std::optional<QString> noteTitle) {
    return AiWritingService::instance().requestCompletion(std::move(context), std::move(noteId), std::move(noteTitle));
}
void EditorAiBackend::cancelWriting(const QString& jobId) { AiWritingService::instance().cancel(jobId); }
AiExtractionHandle EditorAiBackend::extract(QString content, std::optional<QString> noteId,
                                            std::optional<QString> noteTitle, AiExtractionType type) {
    return AiExtractionService::instance().extract(std::move(content), std::move(noteId), std::move(noteTitle), type);
}
void EditorAiBackend::cancelExtraction(const QString& jobId) { AiExtractionService::instance().cancel(jobId); }
std::optional<AiTranslateLanguage> EditorAiBackend::translateTarget() const {
    return AiWritingService::instance().translateTarget();
}
void EditorAiBackend::setTranslateTarget(AiTranslateLanguage language) {
    AiWritingService::instance().setTranslationTarget(aiTranslateLanguageInfo(language).code);
}
QList<RagSource> EditorAiBackend::lastRagSources() const { return AiWritingService::instance().lastRagSources(); }
AiTemplateService& EditorAiBackend::templates() { return AiTemplateService::instance(); }

EditorAi::EditorAi(RichDocEditorState& state) : s_(state), backend_(std::make_shared<EditorAiBackend>()) {}

EditorAi::~EditorAi() { teardown(); }

void EditorAi::setBackend(std::shared_ptr<EditorAiBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_shared<EditorAiBackend>();
}

bool EditorAi::noteLocked() const { return s_.params().noteHasPassword; }

void EditorAi::showSnack(const QString& message) {
    if (SnackBarHost* host = s_.clipboard().snackBarHost()) {
        host->showSnackBar(message, std::chrono::milliseconds(4000));
        return;
    }
    s_.toasts().showEditorToast(message, QStringLiteral("error"));
}

QColor EditorAi::panelPaper() const {
    const RichDocEditorParams& p = s_.params();
    if (!p.paperColorHex.isEmpty()) return s_.menus().menuPaperColor();
    // No paper of the note's own: the theme's, which its light text tells on a dark theme.
    const QColor font = QVcolorWithFallback(p.fontColorHex, Qt::black);
    return QVrelativeLuminance(font) > 0.5 ? QColor(0x24, 0x25, 0x28) : QColor(Qt::white);
}

QColor EditorAi::panelInk() const {
    const RichDocEditorParams& p = s_.params();
    if (p.paperColorHex.isEmpty() && QVrelativeLuminance(QVcolorWithFallback(p.fontColorHex, Qt::black)) > 0.5)
        return QVcolorWithFallback(p.fontColorHex, Qt::white);
    return s_.menus().menuInkColor();
}

QPointF EditorAi::overlayAnchor() const {
    if (auto anchor = s_.selectionReport().getSelectionAnchorGlobal()) return *anchor;
    return QPointF(s_.overlay().overlayRect() ? s_.overlay().overlayRect()->center().x() : 400, 200);
}

// ---- The job whose answer fills the buffer ------------------------------------

void EditorAi::stopRunning() {
    if (!running_.stream && running_.jobId.isEmpty()) return;
    if (running_.stream) running_.stream->unlisten(running_.listenId);
    if (!running_.jobId.isEmpty()) {
        if (running_.extraction) backend_->cancelExtraction(running_.jobId);
        else backend_->cancelWriting(running_.jobId);
    }
    running_ = {};
}

void EditorAi::followRunning(const AiTextHandle& handle, bool extraction) {
    stopRunning();
    streamBuffer_.clear();
    running_.jobId = handle.jobId;
    running_.stream = handle.stream;
    running_.extraction = extraction;
    if (!handle.stream) return;
    AiTextBroadcast::Listener l;
    l.onPiece = [this](const QString& piece) { streamBuffer_ += piece; };
    running_.listenId = handle.stream->listen(std::move(l));
}

void EditorAi::closeSuggestion() {
    stopRunning();
    streamBuffer_.clear();
    if (suggestion_) {
        suggestion_->dismiss();
        suggestion_->deleteLater();
        suggestion_ = nullptr;
        Q_EMIT overlaysChanged();
    }
}

// ---- Writing actions ------------------------------------------------------------

QString EditorAi::contextBeforeCursor(const docedit::DocumentSelection& selection) const {
    docedit::Document* doc = s_.document();
    if (!doc) return {};
    const int index = doc->indexOf(selection.base.nodeId);
    if (index < 0) return {};
    const int firstBody = s_.params().headerNode ? 1 : 0;
    const int first = std::clamp(index - 5, std::min(firstBody, index), index);
    QStringList parts;
    for (int i = first; i <= index; ++i) {
        const auto text = EditorClipboard::extractTextFromNode(doc->nodeAt(i));
        if (text && !text->isEmpty()) parts << *text;
    }
    return parts.join(QLatin1Char('\n'));
}

AiTranslateLanguage EditorAi::defaultTranslateTarget(const QLocale& locale) {
    const QString code = QLocale::languageToCode(locale.language());
    if (code.isEmpty()) return AiTranslateLanguage::english;
    if (code.startsWith(u"zh") || code.startsWith(u"ja") || code.startsWith(u"ko")) return AiTranslateLanguage::english;
    return AiTranslateLanguage::chinese;
}

void EditorAi::launchAiWritingAction(AiWritingAction action, LaunchOptions options) {
    using namespace detail_rich_doc_editor_ai;
    if (tornDown_ || !s_.mounted()) return;
    if (noteLocked()) {
        showSnack(bilingual(QStringLiteral("Encrypted note content cannot be sent to AI"),
                            QStringLiteral("加密笔记的内容不能发送到 AI")));
        return;
    }
    closeSuggestion();
    const std::optional<DocumentSelection> current = s_.getCurrentSelection();
    QString text;
    if (options.preSelectedText) text = *options.preSelectedText;
    else if (current && current->isCollapsed()) text = contextBeforeCursor(*current);
    else if (current) text = s_.clipboard().getSelectedTextMultiNode();
    if (text.isEmpty() && action != AiWritingAction::continueWriting) return;

    std::optional<DocumentSelection> selection = options.preSelection ? *options.preSelection : current;
    if (selection && !selection->isCollapsed() && s_.document() &&
        (action == AiWritingAction::continueWriting || action == AiWritingAction::summarize ||
         action == AiWritingAction::explain))
        selection = collapsedAtLaterEnd(*s_.document(), *selection);

    const RichDocEditorParams& p = s_.params();
    auto request = [this, action, text, instruction = options.customInstruction](
                       std::optional<AiTranslateLanguage> target) {
        const RichDocEditorParams& params = s_.params();
        AiWritingOptions o;
        o.customInstruction = instruction;
        o.targetLanguage = target;
        o.useRag = params.ragWritingEnabled;
        if (params.ragWritingEnabled && params.notesById) o.noteMap = params.notesById();
        return backend_->request(action, params.noteId, params.noteTitle, text, std::move(o));
    };
    AiWritingHandle handle;
    try {
        handle = request(options.targetLanguage);
    } catch (...) {
        showSnack(failureMessage(std::current_exception()));
        return;
    }
    (void)p;

    AiSuggestionController::Callbacks cb;
    cb.onApply = [this, selection] {
        const QString answer = streamBuffer_;
        closeSuggestion();
        applyAiWriteback(answer, selection);
    };
    cb.onApplyText = [this, selection](const QString& edited) {
        closeSuggestion();
        applyAiWriteback(edited, selection);
    };
    cb.onDismiss = [this] { closeSuggestion(); };
    cb.onRetry = [this, request] {
        if (!suggestion_) return;
        // The language shown, which a switch may have changed since the launch.
        const std::optional<AiTranslateLanguage> shown = suggestion_->currentLanguage();
        stopRunning();
        streamBuffer_.clear();
        try {
            AiWritingHandle again = request(shown);
            followRunning(again, false);
            suggestion_->updateStream(again.stream);
        } catch (...) {
        }
    };
    if (action == AiWritingAction::translate) {
        cb.onTranslateLanguageChanged = [this, request](AiTranslateLanguage language) {
            if (!suggestion_) return;
            backend_->setTranslateTarget(language);
            stopRunning();
            streamBuffer_.clear();
            try {
                AiWritingHandle again = request(language);
                followRunning(again, false);
                suggestion_->updateStream(again.stream);
            } catch (...) {
            }
        };
    }
    cb.onFollowUp = [this, action](const QString& question, const QList<AiMessage>& history) {
        if (!suggestion_) return;
        stopRunning();
        streamBuffer_.clear();
        try {
            AiWritingHandle next = backend_->requestWithHistory(action, question, history, s_.params().noteId);
            followRunning(next, false);
            suggestion_->updateFollowUpStream(next.stream);
        } catch (...) {
        }
    };
    followRunning(handle, false);
    const std::optional<QPointF> anchor = s_.selectionReport().getSelectionAnchorGlobal();
    if (!anchor) {
        // No layout yet: nothing is shown and nothing will take the answer.
        stopRunning();
        return;
    }
    std::shared_ptr<EditorAiBackend> backend = backend_;
    suggestion_ = new AiSuggestionController(action, *anchor, panelInk(), panelPaper(), handle.stream,
                                             std::move(cb), options.targetLanguage,
                                             [backend] { return backend->lastRagSources(); }, this);
    s_.context().hideSelectionToolbar();
    Q_EMIT overlaysChanged();
}

void EditorAi::showAiCustomInstructionDialog() {
    if (tornDown_ || !s_.mounted()) return;
    if (noteLocked()) {
        showSnack(bilingual(QStringLiteral("Encrypted note content cannot be sent to AI"),
                            QStringLiteral("加密笔记的内容不能发送到 AI")));
        return;
    }
    const std::optional<docedit::DocumentSelection> current = s_.getCurrentSelection();
    QString text;
    if (current && current->isCollapsed()) text = contextBeforeCursor(*current);
    else if (current) text = s_.clipboard().getSelectedTextMultiNode();
    if (instruction_) {
        instruction_->cancel();
    }
    auto* input = new AiInstructionInputController(
        overlayAnchor(), panelInk(), panelPaper(),
        [this, text, current](const QString& instruction) {
            LaunchOptions o;
            o.customInstruction = instruction;
            o.preSelectedText = text;
            o.preSelection = current;
            launchAiWritingAction(AiWritingAction::custom, std::move(o));
        },
        {}, this);
    QPointer<AiInstructionInputController> guard(input);
    // Closing (either way) drops the panel after the call that closed it.
    connect(input, &AiInstructionInputController::changed, this, [this, guard] {
        if (!guard || !guard->isClosed() || instruction_ != guard) return;
        instruction_ = nullptr;
        guard->deleteLater();
        Q_EMIT overlaysChanged();
    });
    instruction_ = input;
    s_.context().hideSelectionToolbar();
    Q_EMIT overlaysChanged();
}

void EditorAi::showAiTranslateLanguageDialog() {
    LaunchOptions o;
    o.targetLanguage = backend_->translateTarget().value_or(defaultTranslateTarget(QLocale()));
    launchAiWritingAction(AiWritingAction::translate, std::move(o));
}

// ---- Extractions ------------------------------------------------------------------

void EditorAi::launchAiExtraction(const QString& key) {
    if (tornDown_ || !s_.mounted() || noteLocked()) return;
    const std::optional<AiExtractionType> kind = aiExtractionTypeFromName(key);
    if (!kind) return;
    docedit::Document* doc = s_.document();
    if (!doc) return;
    s_.loading().ensureWholeNote();
    QString content;
    for (int i = 0; i < doc->nodeCount(); ++i) {
        const docedit::NodePtr node = doc->nodeAt(i);
        if (blocks::isVirtualNodeId(node->id())) continue;
        if (const auto* text = docedit::asText(node)) content += text->text().text() + QLatin1Char('\n');
    }
    if (detail_rich_doc_editor_ai::withoutInvisibles(content).trimmed().isEmpty()) return;
    const RichDocEditorParams& p = s_.params();
    auto start = [this, content, kind = *kind] {
        return backend_->extract(content, s_.params().noteId, s_.params().noteTitle, kind);
    };
    AiExtractionHandle handle;
    try {
        handle = start();
    } catch (...) {
        // No provider, or nothing the service takes: said, as for writing.
        showSnack(failureMessage(std::current_exception()));
        return;
    }
    (void)p;
    closeSuggestion();
    AiSuggestionController::Callbacks cb;
    cb.onApply = [this] {
        const QString answer = streamBuffer_;
        closeSuggestion();
        applyAiWriteback(answer, std::nullopt);
    };
    cb.onApplyText = [this](const QString& edited) {
        closeSuggestion();
        applyAiWriteback(edited, std::nullopt);
    };
    cb.onDismiss = [this] { closeSuggestion(); };
    cb.onRetry = [this, start] {
        if (!suggestion_) return;
        stopRunning();
        streamBuffer_.clear();
        try {
            AiExtractionHandle again = start();
            followRunning(again, true);
            suggestion_->updateStream(again.stream);
        } catch (...) {
        }
    };
    followRunning(handle, true);
    suggestion_ = new AiSuggestionController(AiWritingAction::custom, overlayAnchor(), panelInk(),
                                             panelPaper(), handle.stream, std::move(cb), std::nullopt, {}, this);
    s_.context().hideSelectionToolbar();
    Q_EMIT overlaysChanged();
}

// ---- The template dialog ------------------------------------------------------------

QString EditorAi::unwrapTemplateText(const QString& text) {
    const QString trimmed = text.trimmed();
    static const QRegularExpression fenced(QStringLiteral("^```[A-Za-z0-9_+-]*[ \\t]*\\r?\\n([\\s\\S]*)\\r?\\n```\\s*$"));
    const auto m = fenced.match(trimmed);
    if (m.hasMatch() && !m.captured(1).contains(QStringLiteral("\n```"))) return m.captured(1);
    return trimmed;
}

void EditorAi::showAiTemplateDialog(std::function<void(const QString&)> onNewNote) {
    if (tornDown_ || !s_.mounted() || noteLocked()) return;
    if (templateDialog_) templateDialog_->close();
    templateSelection_ = s_.getCurrentSelection();
    const bool chinese = bilingual(QStringLiteral("en"), QStringLiteral("zh")) == u"zh";
    const QColor surface = panelPaper();
    const QColor ink = panelInk();
    // The new note takes the text as Insert would: a fence around the whole answer goes.
    if (onNewNote) {
        onNewNote = [make = std::move(onNewNote)](const QString& text) {
            const QString unwrapped = unwrapTemplateText(text);
            if (!unwrapped.isEmpty()) make(unwrapped);
        };
    }
    auto* dialog = new AiTemplateDialogController(
        backend_->templates(), chinese, ink, surface, std::move(onNewNote),
        [this](std::optional<QString> result) { insertTemplateResult(result); }, this);
    QPointer<AiTemplateDialogController> guard(dialog);
    connect(dialog, &AiTemplateDialogController::changed, this, [this, guard] {
        if (!guard || !guard->isClosed() || templateDialog_ != guard) return;
        templateDialog_ = nullptr;
        guard->deleteLater();
        Q_EMIT overlaysChanged();
    });
    templateDialog_ = dialog;
    Q_EMIT overlaysChanged();
}

void EditorAi::insertTemplateResult(const std::optional<QString>& result) {
    if (!result || result->isEmpty() || !s_.mounted() || tornDown_) return;
    const QString text = unwrapTemplateText(*result);
    if (text.isEmpty()) return;
    if (templateSelection_) {
        s_.editor()->execute({docedit::request<docedit::ChangeSelectionRequest>(*templateSelection_,
                                                                                docedit::reason::kUserInteraction)});
    }
    s_.loading().insertMarkdownAtCursorFromOutside(text);
    s_.drafts().emitDraftNowFromDoc(QStringLiteral("ai_template"));
}

// ---- Write-back -----------------------------------------------------------------

void EditorAi::applyAiWriteback(const QString& rawText, const std::optional<docedit::DocumentSelection>& selection) {
    using namespace detail_rich_doc_editor_ai;
    if (!s_.mounted() || !s_.document()) return;
    const QString text = withoutInvisibles(rawText);
    if (text.trimmed().isEmpty()) return;
    s_.history().pushHistorySnapshot(QStringLiteral("ai_writeback"), true);
    const QString draft = AiWriteBackService::textToDraftJson(text, [this] { return s_.markdown().uniqueNid(); });
    const auto built = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(draft, s_.markdown().blockReadContext(), false);
    if (!built || built->isEmpty()) return;
    const std::optional<DocumentSelection> target = selection ? selection : s_.getCurrentSelection();
    if (!target) {
        s_.loading().ensureWholeNote();
        Document* doc = s_.document();
        int index = doc->nodeCount();
        if (index > 0 && doc->nodeAt(index - 1)->id() == blocks::kVirtualFooterId) --index;
        for (const NodePtr& n : *built) doc->insertNodeAt(index++, n);
        s_.history().updateHistoryVN();
        ++s_.documentRevision_;
        s_.context().markEdited();
        s_.context().requestRebuild();
        s_.drafts().emitDraftNowFromDoc(QStringLiteral("ai_writeback"));
        return;
    }
    try {
        writeBack(*built, *target);
    } catch (...) {
        s_.commands().undoWys();
    }
}

void EditorAi::writeBack(QList<docedit::NodePtr> nodes, const docedit::DocumentSelection& target) {
    using namespace detail_rich_doc_editor_ai;
    Document* doc = s_.document();
    auto emitDraft = [this] { s_.drafts().emitDraftNowFromDoc(QStringLiteral("ai_writeback")); };
    if (target.isCollapsed()) {
        const int index = doc->indexOf(target.extent.nodeId);
        if (index < 0) return;
        const NodePtr block = doc->nodeAt(index);
        const auto* text = asText(block);
        if (!text || offsetOf(target.extent) >= text->text().length()) {
            RequestBatch batch;
            for (int i = 0; i < nodes.size(); ++i) batch << request<InsertNodeAtIndexRequest>(index + 1 + i, nodes[i]);
            s_.context().execute(batch);
            caretAtEndOf(s_, nodes.last());
            emitDraft();
            return;
        }
    }
    const int bi = doc->indexOf(target.base.nodeId);
    const int ei = doc->indexOf(target.extent.nodeId);
    if (bi < 0 || ei < 0) return;
    const bool baseFirst = bi != ei ? bi < ei : offsetOf(target.base) <= offsetOf(target.extent);
    const DocumentPosition start = baseFirst ? target.base : target.extent;
    const DocumentPosition end = baseFirst ? target.extent : target.base;
    const int si = std::min(bi, ei);
    const int endIndex = std::max(bi, ei);
    const NodePtr startBlock = doc->nodeAt(si);
    const auto* startText = asText(startBlock);
    if (si == endIndex && startText) {
        const AttributedText& whole = startText->text();
        const int len = whole.length();
        const int c = std::clamp(offsetOf(start), 0, len);
        const int d = std::clamp(offsetOf(end), c, len);
        const AttributedText prefix = whole.copy(0, c);
        const AttributedText suffix = whole.copy(d, len);
        const auto* only = nodes.size() == 1 ? asText(nodes.first()) : nullptr;
        if (only) {
            AttributedText merged = prefix;
            merged.append(only->text());
            const int caretAt = merged.length();
            merged.append(suffix);
            const NodePtr replaced = doc_codec::cloneTextNodeWithText(startBlock, merged);
            s_.context().execute({request<ReplaceNodeRequest>(startBlock->id(), replaced)});
            caretAtEndOf(s_, replaced, caretAt);
            emitDraft();
            return;
        }
        const NodePtr firstNode = nodes.first();
        const auto* firstText = asText(firstNode);
        RequestBatch first;
        QString lastPlacedId;
        NodePtr firstPlaced;
        if (firstText && c > 0) {
            AttributedText merged = prefix;
            merged.append(firstText->text());
            firstPlaced = doc_codec::cloneTextNodeWithText(startBlock, merged);
            first << request<ReplaceNodeRequest>(startBlock->id(), firstPlaced);
            lastPlacedId = startBlock->id();
        } else if (c == 0) {
            firstPlaced = firstNode;
            first << request<ReplaceNodeRequest>(startBlock->id(), firstNode);
            lastPlacedId = firstNode->id();
        } else {
            first << request<ReplaceNodeRequest>(startBlock->id(), doc_codec::cloneTextNodeWithText(startBlock, prefix));
            first << request<InsertNodeAfterRequest>(startBlock->id(), firstNode);
            firstPlaced = firstNode;
            lastPlacedId = firstNode->id();
        }
        s_.context().execute(first);
        QList<NodePtr> rest = nodes.mid(1);
        bool suffixMerged = false;
        int lastOwnLength = -1;
        if (!suffix.isEmpty() && nodes.size() >= 2 && asText(rest.last())) {
            const auto* lastText = asText(rest.last());
            lastOwnLength = lastText->text().length();
            AttributedText withSuffix = lastText->text();
            withSuffix.append(suffix);
            rest.last() = doc_codec::cloneTextNodeWithText(rest.last(), withSuffix);
            suffixMerged = true;
        }
        if (!suffix.isEmpty() && !suffixMerged) {
            rest << std::make_shared<ParagraphNode>(s_.markdown().uniqueNid(), suffix);
        }
        RequestBatch second;
        QString after = lastPlacedId;
        for (const NodePtr& n : rest) {
            second << request<InsertNodeAfterRequest>(after, n);
            after = n->id();
        }
        if (!second.isEmpty()) s_.context().execute(second);
        // The answer's last node: the suffix paragraph, when added, is not the answer's.
        const NodePtr lastAnswer = rest.isEmpty() ? firstPlaced
                                   : (!suffix.isEmpty() && !suffixMerged) ? (rest.size() >= 2 ? rest[rest.size() - 2] : firstPlaced)
                                                                           : rest.last();
        if (suffixMerged) caretAtEndOf(s_, rest.last(), lastOwnLength);
        else if (asText(lastAnswer)) {
            const NodePtr live = doc->nodeById(lastAnswer->id());
            caretAtEndOf(s_, live ? live : lastAnswer);
        }
        emitDraft();
        return;
    }
    RequestBatch batch;
    for (int i = endIndex; i >= si; --i) {
        const NodePtr n = doc->nodeAt(i);
        if (!blocks::isVirtualNodeId(n->id())) batch << request<DeleteNodeRequest>(n->id());
    }
    int kept = 0;
    for (int i = si; i <= endIndex; ++i) {
        if (blocks::isVirtualNodeId(doc->nodeAt(i)->id())) ++kept;
    }
    // A kept header sits before the start; the answer goes after it.
    const int insertAt = si + (si < doc->nodeCount() && doc->nodeAt(si)->id() == blocks::kVirtualHeaderId ? 1 : 0);
    (void)kept;
    for (int i = 0; i < nodes.size(); ++i) batch << request<InsertNodeAtIndexRequest>(insertAt + i, nodes[i]);
    s_.context().execute(batch);
    caretAtEndOf(s_, nodes.last());
    emitDraft();
}

// ---- Whiteboards ----------------------------------------------------------------------

QStringList EditorAi::canvasLabels() const {
    docedit::Document* doc = s_.document();
    if (!doc || !s_.mounted()) return {};
    for (int i = 0; i < doc->nodeCount(); ++i) {
        if (auto canvas = detail_rich_doc_editor_ai::canvasOf(doc->nodeAt(i))) return ai_graph_merge::canvasLabels(*canvas);
    }
    return {};
}

bool EditorAi::addAiCanvasData(const QVariantMap& data) {
    using namespace detail_rich_doc_editor_ai;
    if (!s_.mounted() || !s_.document()) return false;
    const Json graph = doc_codec::jsonFromMetaValue(QVariant(data));
    // An empty or malformed graph changes nothing, not even a new block.
    if (!ai_graph_merge::hasMergeableNodes(graph)) return false;
    s_.loading().ensureWholeNote();
    Document* doc = s_.document();
    const std::optional<DocumentSelection> sel = s_.getCurrentSelection();
    NodePtr target;
    if (sel) {
        const NodePtr at = doc->nodeById(sel->extent.nodeId);
        if (at && canvasOf(at)) target = at;
    }
    for (int i = 0; !target && i < doc->nodeCount(); ++i) {
        if (canvasOf(doc->nodeAt(i))) target = doc->nodeAt(i);
    }
    if (!target) {
        Metadata meta{{QStringLiteral("qvBlockType"), QStringLiteral("canvas")},
                      {QStringLiteral("canvasData"), doc_codec::jsonVariant(CanvasData().toJson())}};
        target = std::make_shared<ParagraphNode>(newNodeId(), AttributedText(doc_codec::kZwsp), meta);
        const NodePtr trailing = std::make_shared<ParagraphNode>(newNodeId(), AttributedText(doc_codec::kZwsp));
        int index = sel ? doc->indexOf(sel->extent.nodeId) : -1;
        if (index < 0) {
            index = doc->nodeCount();
            if (index > 0 && doc->nodeAt(index - 1)->id() == blocks::kVirtualFooterId) --index;
        } else {
            ++index;
        }
        s_.context().execute({request<InsertNodeAtIndexRequest>(index, target),
                              request<InsertNodeAtIndexRequest>(index + 1, trailing)});
        if (!s_.history().restoring()) s_.history().pushHistorySnapshot(QStringLiteral("aiInsertCanvasBlock"));
        s_.context().markEdited();
        ++s_.documentRevision_;
        s_.context().requestRebuild();
    }
    const Json canvas = canvasOf(doc->nodeById(target->id())).value_or(Json::object());
    const auto merged = ai_graph_merge::merge(canvas, graph, s_.context().nowMs() * 1000);
    if (!merged) return false;
    s_.embeddedBlocks().onCanvasDataChanged(target->id(), *merged);
    return true;
}

bool EditorAi::runMenuAction(const QString& id) {
    static const QHash<QString, AiWritingAction> writing{
        {QStringLiteral("continueWriting"), AiWritingAction::continueWriting},
        {QStringLiteral("aiContinue"), AiWritingAction::continueWriting},
        {QStringLiteral("rewrite"), AiWritingAction::rewrite},
        {QStringLiteral("aiRewrite"), AiWritingAction::rewrite},
        {QStringLiteral("summarize"), AiWritingAction::summarize},
        {QStringLiteral("aiSummarize"), AiWritingAction::summarize},
        {QStringLiteral("explain"), AiWritingAction::explain},
        {QStringLiteral("aiExplain"), AiWritingAction::explain}};
    static const QHash<QString, QString> extractions{
        {QStringLiteral("extractKeyPoints"), QStringLiteral("keyPoints")},
        {QStringLiteral("aiKeyPoints"), QStringLiteral("keyPoints")},
        {QStringLiteral("extractActionItems"), QStringLiteral("actionItems")},
        {QStringLiteral("aiActionItems"), QStringLiteral("actionItems")},
        {QStringLiteral("extractOutline"), QStringLiteral("outline")},
        {QStringLiteral("aiOutline"), QStringLiteral("outline")},
        {QStringLiteral("extractSummaryCard"), QStringLiteral("summaryCard")},
        {QStringLiteral("aiSummaryCard"), QStringLiteral("summaryCard")}};
    if (auto it = writing.find(id); it != writing.end()) {
        launchAiWritingAction(*it);
        return true;
    }
    if (auto it = extractions.find(id); it != extractions.end()) {
        launchAiExtraction(*it);
        return true;
    }
    if (id == u"translate" || id == u"aiTranslate") {
        showAiTranslateLanguageDialog();
        return true;
    }
    if (id == u"custom" || id == u"aiAsk") {
        showAiCustomInstructionDialog();
        return true;
    }
    if (id == u"aiTemplate") {
        showAiTemplateDialog(s_.params().onNewNoteWithContent);
        return true;
    }
    return false;
}

void EditorAi::teardown() {
    if (tornDown_) return;
    ghostTimer_.reset();
    dismissGhostText();
    tornDown_ = true;
    closeSuggestion();
    if (instruction_) instruction_->cancel();
    if (templateDialog_) templateDialog_->close();
}

// ---- Whether the writing actions show ---------------------------------------------------

bool EditorAi::aiWritingAvailable() const {
    return backend_->providerConfigured() && !s_.params().noteHasPassword;
}
