// The rich editor's first build, installing nodes, the parameters' updates
// and the teardown; what to load and when is the loading part's.
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

#include "core/blocks/block_side_data.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/collapsible_block_requests.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/legacy_normalization.h"
#include "core/doc_codec/markdown_load_utils.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/ime.h"
#include "core/table/table_edit_requests.h"
#include "l10n/s.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/rich_doc_editor_legacy_images.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "widgets/rich_doc_editor/rich_doc_editor_word_count.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"

#include <QtCore/QDebug>

namespace detail_rich_doc_editor_loading {

double clampFontSize(double size) { return std::clamp(size, 2.0, 128.0); }

}  // namespace detail_rich_doc_editor_loading

// What the load asks of the core: the installs, ids, tasks and the export.
class RichDocEditorState::Parts::LoadingHost final : public EditorLoadingHost {
public:
    explicit LoadingHost(RichDocEditorState& state) : s_(state) {}
    void initEditorWithNodes(QList<docedit::NodePtr> nodes, bool skipMathNormalize) override {
        s_.initEditorWithNodes(std::move(nodes), false, false, skipMathNormalize);
    }
    void installDocument(const QList<docedit::NodePtr>& nodes) override { s_.installDocument(nodes, false); }
    docedit::Editor* editor() const override { return s_.editor_.get(); }
    void bumpEditorSubtreeEpoch() override { s_.bumpEditorSubtreeEpoch(); }
    QString newNodeId() override { return s_.parts_->markdown_->nid(); }
    docedit::NodePtr caretParagraph() override { return s_.caretParagraph(); }
    void bumpDocumentRevision() override { ++s_.documentRevision_; }
    QList<docedit::NodePtr> markdownToParagraphNodes(const QString& markdown) override {
        return s_.parts_->markdown_->markdownToParagraphNodes(markdown);
    }
    void post(std::function<void()> fn, std::chrono::milliseconds delay) override { s_.post(std::move(fn), delay); }
    ExportedMarkdown& lastExportedMarkdown() override { return s_.lastExportedMarkdown_; }
    blocks::BlockSideTables& sideTables() const override { return s_.sideTables_; }
    void emitWrappedMarkdown(const QString& markdown) override { s_.emitWrappedMarkdown(markdown); }
    quint64 installEditMark() const override { return s_.installEditMark_; }
    bool focused() const override { return s_.parts_->viewPorts_->editorHasFocus(); }
    std::optional<qint64> lastUserInputAt() const override { return s_.parts_->drafts_->lastUserInputAt_; }
    void rebuildNow() override { Q_EMIT s_.rebuildRequested(); }
    EditorDrafts& drafts() override { return *s_.parts_->drafts_; }
    EditorHistory& history() override { return *s_.parts_->history_; }
    EditorFind& find() override { return *s_.parts_->find_; }
    EditorTables& tables() override { return *s_.parts_->tables_; }
    EditorIme& ime() override { return *s_.parts_->ime_; }
    EditorEmbeddedBlocks& embeddedBlocks() override { return *s_.parts_->embeddedBlocks_; }
    QString exportMarkdown() const override { return s_.parts_->markdown_->exportMarkdown(); }
    void deferExportOfDocument() override { s_.parts_->markdown_->deferExportOfDocument(); }
    doc_codec::BlockReadContext blockReadContext() override { return s_.parts_->markdown_->blockReadContext(); }
    void ensureFocus() override { s_.parts_->viewPorts_->ensureFocus(); }
    void migrateLegacyResources() override {
        auto migration = s_.parts_->legacyImages_->migrateLegacyResourcesOnOpen();
        Q_UNUSED(migration)
    }

private:
    RichDocEditorState& s_;
};

// The image migration writes its drafts and drops the last export.
class RichDocEditorState::Parts::LegacyImagesHost final : public EditorLegacyImagesHost {
public:
    explicit LegacyImagesHost(RichDocEditorState& state) : s_(state) {}
    EditorDrafts& drafts() override { return *s_.parts_->drafts_; }
    ExportedMarkdown& lastExportedMarkdown() override { return s_.lastExportedMarkdown_; }

private:
    RichDocEditorState& s_;
};

void RichDocEditorState::makeLoading() {
    parts_->loadingHost_ = std::make_unique<Parts::LoadingHost>(*this);
    parts_->loading_ = std::make_unique<EditorLoading>(*context_, *parts_->loadingHost_);
    parts_->legacyImagesHost_ = std::make_unique<Parts::LegacyImagesHost>(*this);
    parts_->legacyImages_ = std::make_unique<EditorLegacyImages>(*context_, *parts_->legacyImagesHost_);
}

EditorLoading& RichDocEditorState::loading() { return *parts_->loading_; }
const EditorLoading& RichDocEditorState::loading() const { return *parts_->loading_; }

bool RichDocEditorState::loadingCardShown() const {
    return !parts_->loading_->showingTop() && (!editorReady_ || parts_->loading_->isLoading_);
}

// ---- First build, update, teardown -----------------------------------------

void RichDocEditorState::initState() {
    using namespace detail_rich_doc_editor_loading;
    parts_->styles_->takeFontSize(clampFontSize(params_.fontSize));
    addPostFrameCallback([this] { parts_->viewPorts_->ensureFocus(); });
    parts_->loading_->chooseAndLoadInitialContent();
    if (params_.controller) params_.controller->attach(this);
    addPostFrameCallback([this] { parts_->loading_->runFirstLoadFinishingSteps(); });
    addPostFrameCallback([this] {
        // A large note's install counts the whole of it; its top alone is no count.
        if (mounted_ && !parts_->loading_->isLoading_) parts_->wordCount_->refreshFooterWordCount();
    });
}

void RichDocEditorState::emitWrappedMarkdown(const QString& markdown) {
    if (!params_.onDraftPayloadChanged) return;
    params_.onDraftPayloadChanged(
        EditorDrafts::draftPayloadFromJsonString(parts_->drafts_->wrapMarkdownAsBlocksV1SubDraftJson(markdown)));
}

void RichDocEditorState::updateParams(RichDocEditorParams next) {
    using namespace detail_rich_doc_editor_loading;
    RichDocEditorParams old = std::exchange(params_, std::move(next));
    // Another note: its matches and query would mean nothing here.
    if (params_.noteId != old.noteId && parts_->find_->panelVisible()) parts_->find_->dismissFindPanel(true);
    parts_->ime_->setSmartPunctuation(params_.smartPunctuation);
    if (params_.fontSize != old.fontSize) {
        if (parts_->styles_->takeFontSize(clampFontSize(params_.fontSize))) Q_EMIT rebuildRequested();
    }
    if (params_.noteTitle != old.noteTitle) {
        addPostFrameCallback([this] {
            if (mounted_) parts_->wordCount_->refreshFooterWordCount();
        });
    }
    if (params_.controller != old.controller) {
        if (old.controller) old.controller->detach(this);
        if (params_.controller) params_.controller->attach(this);
    }
    if (params_.initialMarkdown != old.initialMarkdown && !parts_->loading_->acceptOutsideMarkdown(params_.initialMarkdown)) return;
    if (params_.headerNode && old.headerNode && !params_.headerNode->hasEquivalentContent(*old.headerNode)) {
        parts_->virtualHeader_->updateVirtualHeaderNode(params_.headerNode);
    }
    if (params_.footerNode && old.footerNode && !params_.footerNode->hasEquivalentContent(*old.footerNode)) {
        parts_->virtualHeader_->updateVirtualFooterNode(params_.footerNode);
    }
}

void RichDocEditorState::dispose() {
    if (!mounted_) return;
    // An overlay left open must not write into a torn-down editor.
    parts_->ai_->teardown();
    closeMenusForTeardown();
    parts_->links_->dispose();
    parts_->menus_->closeBlockCleanMenu();
    parts_->find_->removeFindOverlay();
    parts_->history_->cancelCooldown();
    parts_->selectionReport_->cancelPendingReport();
    parts_->toasts_->discard();
    // Pinned or not, the LaTeX panel goes with the editor.
    parts_->latexPreview_->discard();
    parts_->blockDrag_->dispose();
    parts_->drafts_->stopPolling();
    if (params_.controller) params_.controller->detach(this);
    for (const auto& c : std::as_const(documentConnections_)) QObject::disconnect(c);
    documentConnections_.clear();
    parts_->undo_->release();
    mounted_ = false;
    parts_->frames_->clear();
    parts_->ime_->attachEditor(nullptr);
    editor_.reset();
    composer_.reset();
    document_.reset();
    retired_.clear();
}

// ---- Ids, selection, epochs ------------------------------------------------

void RichDocEditorState::bumpEditorSubtreeEpoch() {
    ++editorEpoch_;
    Q_EMIT editorEpochChanged(editorEpoch_);
}

void RichDocEditorState::setSelection(const std::optional<docedit::DocumentSelection>& selection) {
    if (composer_) composer_->setSelection(selection);
}

std::optional<docedit::DocumentSelection> RichDocEditorState::getCurrentSelection() const {
    return composer_ ? composer_->selection() : std::nullopt;
}

void RichDocEditorState::attachDocumentListener() {
    if (viewportListenedDocument_ == document_.get()) return;
    QObject::disconnect(viewportConnection_);
    viewportListenedDocument_ = document_.get();
    if (document_) {
        viewportConnection_ = connect(document_.get(), &docedit::Document::changed, this, [this] { Q_EMIT viewportChanged(); });
    }
}

docedit::NodePtr RichDocEditorState::caretParagraph() {
    return std::make_shared<docedit::ParagraphNode>(parts_->markdown_->nid(), docedit::AttributedText(doc_codec::kZwsp));
}

void RichDocEditorState::ensureTrailingCaretParagraph() {
    if (!document_) return;
    // The last body node decides, and the caret paragraph goes before the
    // virtual footer, which stays last.
    int last = document_->nodeCount() - 1;
    if (last >= 0 && document_->nodeAt(last)->id() == blocks::kVirtualFooterId) --last;
    const docedit::NodePtr node = last >= 0 ? document_->nodeAt(last) : nullptr;
    bool needed = !node || node->id() == blocks::kVirtualHeaderId;
    if (!needed) {
        auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
        needed = !p || isHrNode(*p) || doc_codec::metaString(*p, QStringLiteral("qvBlockType")) == QStringLiteral("asset");
    }
    if (needed) document_->insertNodeAt(last + 1, caretParagraph());
}

// ---- Installing documents ----------------------------------------------------

void RichDocEditorState::installDocument(const QList<docedit::NodePtr>& nodes, bool withAppHandlers) {
    Q_UNUSED(withAppHandlers)  // the app's own request handlers come with their block kinds
    if (document_) retired_.push_back(std::move(document_));
    if (composer_) retired_.push_back(std::move(composer_));
    parts_->ime_->attachEditor(nullptr);
    editor_.reset();
    for (const auto& c : std::as_const(documentConnections_)) QObject::disconnect(c);
    documentConnections_.clear();
    document_ = std::make_unique<docedit::Document>(nodes);
    installEditMark_ = parts_->drafts_->editMark();
    attachDocumentListener();
    composer_ = std::make_unique<docedit::DocumentComposer>();
    editor_ = std::make_unique<docedit::Editor>(document_.get(), composer_.get());
    installAppRequestHandlers();
    parts_->ime_->attachEditor(editor_.get());
    installTypingListeners();
    addPostFrameCallback([this] { retired_.clear(); });
    Q_EMIT documentInstalled();
}

void RichDocEditorState::installAppRequestHandlers() {
    editor_->prependHandler(blocks::qvCollapsibleBlockRequestHandler);
    editor_->prependHandler(table::qvTableRequestHandler);
    // One table host for the editor's life: builders made before the first
    // document (or kept across a reload) hold it, so it never goes while they
    // do; what it knew of the last document is dropped.
    parts_->tables_->documentInstalled();
    documentConnections_ << connect(composer_.get(), &docedit::DocumentComposer::selectionChanged, this,
                                    [this] { parts_->math_->checkInlineMathPlaceholderClick(); });
}

void RichDocEditorState::initEditorWithNodes(QList<docedit::NodePtr> nodes, bool skipInitSnapshot, bool skipEpochBump,
                                             bool skipMathNormalize) {
    installNodes(std::move(nodes), skipInitSnapshot, skipEpochBump, skipMathNormalize, false);
}

void RichDocEditorState::installNodes(QList<docedit::NodePtr> nodes, bool skipInitSnapshot, bool skipEpochBump,
                                      bool skipMathNormalize, bool restoring) {
    parts_->markdown_->forgetHandedOutIds();
    if (!skipEpochBump) bumpEditorSubtreeEpoch();
    // The load ends here; what the top took is due for saving.
    const bool topEdited = parts_->loading_->installing();
    if (!skipMathNormalize) nodes = doc_codec::normalizeLegacyInlineMathDollarInNodes(nodes);
    // Formulas in the forms older notes and "$…$" text read back in would
    // show as nothing: they are drawn from placeholders.
    nodes = doc_codec::upgradeInlineFormulasInNodes(nodes);
    QList<docedit::NodePtr> list;
    if (params_.headerNode) list.append(params_.headerNode);
    if (nodes.isEmpty()) {
        list.append(std::make_shared<docedit::ParagraphNode>(parts_->markdown_->nid(), docedit::AttributedText()));
    } else {
        list.append(nodes);
    }
    installDocument(list, true);
    // Also a load that ends after a placeholder was counted (a large note).
    addPostFrameCallback([this] {
        if (mounted_) parts_->wordCount_->refreshFooterWordCount();
    });
    ensureTrailingCaretParagraph();
    if (params_.footerNode) document_->insertNodeAt(document_->nodeCount(), params_.footerNode);
    if (params_.controller) params_.controller->attach(this);

    try {
        QString first;
        for (const docedit::NodePtr& n : document_->nodes()) {
            if (n->isTextNode() && !blocks::isVirtualNodeId(n->id())) {
                first = n->id();
                break;
            }
        }
        if (first.isEmpty()) {
            first = parts_->markdown_->nid();
            document_->insertNodeAt(0, std::make_shared<docedit::ParagraphNode>(first, docedit::AttributedText()));
        }
        composer_->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(first, 0)),
                                docedit::reason::kUserInteraction);
    } catch (const std::exception& e) {
        qDebug() << "[F] RichDocEditor: no initial caret:" << e.what();
    }
    // The caret guard from the start: a click before the first frame must
    // not leave the caret in the header or footer, where typing is lost.
    installSelectionListeners();
    // The note as installed is the stored one: a poll that comes before the
    // settling frame below (a late frame on a loaded machine) must not draft
    // it as an edit, which wrote the editor's reading of it over the note.
    if (!restoring) parts_->drafts_->markDraftedUpTo(installEditMark_);
    parts_->drafts_->startPolling(parts_->drafts_->activePollInterval());

    // What was typed into a long note's top is saved like any edit, and the
    // init snapshot below holds it.
    if (topEdited) parts_->drafts_->markEdited();
    // A later install before the frame has its own step: this one is done.
    auto settle = [this, skipInitSnapshot, restoring, mark = installEditMark_, installed = composer_.get()] {
        if (!mounted_ || composer_.get() != installed) return;
        parts_->viewPorts_->ensureFocus();
        parts_->markdown_->deferExportOfDocument();
        // A restored snapshot stays due for saving: the restore marked it so.
        // Keys typed between the install and its frame stay due too.
        if (!restoring) parts_->drafts_->markDraftedUpTo(mark);
        // The init snapshot's capture makes the last draft from the document
        // when there is none yet (a note handed over as a map, or read from
        // Markdown). The draft that carries the Markdown is made only when no
        // snapshot was taken: made first, it was replaced at once, and its
        // whole-note export was work for nothing.
        if (!skipInitSnapshot) parts_->history_->pushHistorySnapshot(QStringLiteral("init"));
        if (!restoring && parts_->drafts_->lastDraftJson().isEmpty()) {
            parts_->drafts_->setLastDraftJson(parts_->drafts_->wrapMarkdownAsBlocksV1SubDraftJson(lastExportedMarkdown_.text()));
        }
        parts_->history_->updateHistoryVN();
        if (composer_) {
            // After the caret guard and typing styles: the formatting report reads them.
            documentConnections_ << connect(composer_.get(), &docedit::DocumentComposer::selectionChanged, this, [this] {
                parts_->selectionReport_->notifySelectionRect();
                parts_->selectionReport_->syncFormattingToController();
            });
            parts_->selectionReport_->syncFormattingToController();
        }
    };
    // After its frame, the dirty flag it sets would drop an edit the command
    // that wanted the whole note makes next.
    if (parts_->loading_->settlesNow()) {
        settle();
    } else {
        addPostFrameCallback(std::move(settle));
    }
    documentConnections_ << connect(document_.get(), &docedit::Document::changed, this, [this] {
        if (parts_->virtualHeader_->replacingViewNode()) return;
        parts_->drafts_->markMdDirty();
        // The first change after a lone snapshot makes undo available at once.
        parts_->history_->noteDocumentChanged();
    });
    if (mounted_) {
        editorReady_ = true;
        Q_EMIT rebuildRequested();
    }
}
