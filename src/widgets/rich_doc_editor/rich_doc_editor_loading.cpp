// Loading a note into the rich editor: the first build, installing nodes,
// Markdown loads (behind a placeholder when large), outside replacements and
// changes, and the teardown.
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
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
#include "models/resource_urls.h"
#include "platform/platform_undo.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_word_count.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>

namespace detail_rich_doc_editor_loading {

constexpr int kSyncNodeLimit = 200;
// The blocks a large note shows while the whole of it goes in: more than a
// tall screen holds, few enough to lay out in a fraction of a frame.
constexpr qsizetype kPreviewNodeCount = 150;
constexpr qsizetype kSyncMarkdownLimit = 5000;
constexpr std::chrono::milliseconds kPlaceholderDelay{50};
constexpr qint64 kEchoFreshMs = 180'000;
constexpr qint64 kTableGuardMs = 45'000;
constexpr qint64 kTypingGuardMs = 5'000;
// Local images copied into the vault on open: larger files are left where they are.
constexpr qint64 kLegacyImageCap = 25LL * 1024 * 1024;

bool chinese() { return S::hasCurrent() && S::currentIsChinese(); }

QString loadingText(const QString& amount) {
    return (chinese() ? QStringLiteral("正在加载文档 (") : QStringLiteral("Loading document (")) + amount + QStringLiteral(")...");
}

double clampFontSize(double size) { return std::clamp(size, 2.0, 128.0); }

// What an edit of the loading placeholder becomes: it is no part of the note,
// so nothing typed there could be kept.
class RefusedEditCommand : public docedit::EditCommand {
public:
    QString name() const override { return QStringLiteral("refused_while_loading"); }
    void execute(docedit::CommandContext&) override {}
};

}  // namespace detail_rich_doc_editor_loading

// ---- First build, update, teardown -----------------------------------------

void RichDocEditorState::initState() {
    using namespace detail_rich_doc_editor_loading;
    runtimeFontSize_ = clampFontSize(params_.fontSize);
    addPostFrameCallback([this] {
        if (mounted_ && !focused_ && !loadingLeavesKeyboard()) Q_EMIT focusRequested();
    });
    rebuildLowerTitles();
    chooseAndLoadInitialContent();
    if (params_.controller) params_.controller->attach(this);
    addPostFrameCallback([this] { runFirstLoadFinishingSteps(); });
    addPostFrameCallback([this] {
        // A large note's install counts the whole of it; its top alone is no count.
        if (mounted_ && !isLoading_) parts_->wordCount_->refreshFooterWordCount();
    });
}

void RichDocEditorState::rebuildLowerTitles() {
    lowerTitles_.clear();
    for (const QString& t : params_.existingNoteTitles) lowerTitles_.insert(t.toLower());
}

void RichDocEditorState::chooseAndLoadInitialContent() {
    blocks::SideTablesScope tables(sideTables_);
    using namespace detail_rich_doc_editor_loading;
    std::optional<QList<docedit::NodePtr>> nodes;
    std::optional<QString> markdown;
    // What the note holds and the editor cannot show goes back into every draft.
    doc_codec::UnreadEntries unread;
    if (params_.initialDraftMap) {
        nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(*params_.initialDraftMap, blockReadContext(), true, &unread);
        markdown = doc_codec::extractMarkdownFromDraftMap(*params_.initialDraftMap);
        parts_->drafts_->keepUnread(std::move(unread));
    } else if (params_.initialDraftJson) {
        if (const Json* draft = initialDraftParsed()) {
            nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(*draft, blockReadContext(), true, &unread);
            markdown = doc_codec::extractMarkdownFromDraftMap(*draft);
            parts_->drafts_->keepUnread(std::move(unread));
        } else {
            blocks::qvClearAllTaskReminders();  // as a whole note's read does when its draft is unreadable
        }
    }
    const QString md = markdown.value_or(params_.initialMarkdown);
    const bool hasNodes = nodes && !nodes->isEmpty();
    // A draft that lost rules or collapsible blocks the Markdown still holds
    // is older than the Markdown: the Markdown wins.
    bool ruleMissing = false;
    bool collapsibleMissing = false;
    if (hasNodes) {
        ruleMissing = doc_codec::mdHasHrOutsideFrontYaml(md) && std::none_of(nodes->cbegin(), nodes->cend(), [this](const docedit::NodePtr& n) {
                          auto* p = docedit::nodeAs<docedit::ParagraphNode>(n);
                          return p && isHrNode(*p);
                      });
        collapsibleMissing = doc_codec::mdHasCollapsibleOutsideFrontYaml(md) &&
                             std::none_of(nodes->cbegin(), nodes->cend(), [](const docedit::NodePtr& n) {
                                 return docedit::nodeAs<blocks::QVCollapsibleBlockNode>(n) != nullptr;
                             });
    }
    if (!hasNodes || ruleMissing || collapsibleMissing) {
        buildFromMarkdown(md);
    } else if (nodes->size() <= kSyncNodeLimit) {
        initEditorWithNodes(*nodes, false, false, true);
    } else {
        initEditorWithBlocksNodesAsync(*nodes, md);
    }
}

const Json* RichDocEditorState::initialDraftParsed() {
    if (!params_.initialDraftJson || params_.initialDraftJson->isEmpty()) return nullptr;
    if (!initialDraftRead_ || initialDraftSource_ != *params_.initialDraftJson) {
        initialDraftSource_ = *params_.initialDraftJson;
        initialDraftValue_ = json::parseObject(initialDraftSource_.toUtf8());
        initialDraftRead_ = true;
    }
    return initialDraftValue_ ? &*initialDraftValue_ : nullptr;
}

void RichDocEditorState::runFirstLoadFinishingSteps() {
    if (!mounted_) return;
    ensureFocus();
    if (!isLoading_) {
        if (!params_.draftFromStoredBlocks && editor_) {
            const QList<docedit::NodePtr> current = document_->nodes();
            for (const docedit::NodePtr& n : current) {
                if (!docedit::nodeAs<docedit::ParagraphNode>(n)) continue;
                if (doc_codec::normalizeLegacyLinksToNativeInParagraphOnLoad(*editor_, n->id())) {
                    legacyLinksNormalizedOnLoad_ = true;
                }
            }
        }
        // Runs on by itself; it checks that the editor is still there after every wait.
        auto migration = migrateLegacyResourcesOnOpen();
        Q_UNUSED(migration)
    }
    postTask([this] { runInitialDraftDecision(); });
    const Json* draft = initialDraftParsed();
    if (parts_->drafts_->lastDraftJson().isEmpty() && draft && doc_codec::isBlocksDraft(*draft)) {
        parts_->drafts_->setLastDraftJson(params_.initialDraftJson->toUtf8());
        parts_->drafts_->markDraftedUpTo(installEditMark_);
    }
    if (!isLoading_) parts_->history_->pushHistorySnapshot(QStringLiteral("init"));
    parts_->history_->updateHistoryVN();
}

void RichDocEditorState::runInitialDraftDecision() {
    if (!mounted_ || isLoading_) return;
    deferExportOfDocument();
    // The note as it opened is stored; keys typed since are not (a large
    // note's whole may have come, and taken them, before this step).
    parts_->drafts_->markDraftedUpTo(installEditMark_);
    const Json* draft = initialDraftParsed();
    const bool due = params_.forceInitialDraftEmit ||
                     (params_.initialDraftJson && (legacyLinksNormalizedOnLoad_ || !draft || !doc_codec::isBlocksDraft(*draft) ||
                                                   !doc_codec::hasStructuredBlocksInDraftMap(*draft)));
    if (!due || initialDraftEmitted_) return;
    initialDraftEmitted_ = true;
    qDebug() << "[F] RichDocEditor: emitting initial draft (forceInitialDraftEmit=" << params_.forceInitialDraftEmit << ")";
    emitWrappedMarkdown(lastExportedMarkdown_.text());
}

void RichDocEditorState::deferExportOfDocument() { lastExportedMarkdown_.defer(nodes(), sideTables_); }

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
        const double size = clampFontSize(params_.fontSize);
        if (size != runtimeFontSize_) {
            runtimeFontSize_ = size;
            Q_EMIT rebuildRequested();
        }
    }
    if (params_.existingNoteTitles != old.existingNoteTitles) rebuildLowerTitles();
    if (params_.noteTitle != old.noteTitle) {
        addPostFrameCallback([this] {
            if (mounted_) parts_->wordCount_->refreshFooterWordCount();
        });
    }
    if (params_.controller != old.controller) {
        if (old.controller) old.controller->detach(this);
        if (params_.controller) params_.controller->attach(this);
    }
    if (params_.initialMarkdown != old.initialMarkdown && !acceptOutsideMarkdown()) return;
    if (params_.headerNode && old.headerNode && !params_.headerNode->hasEquivalentContent(*old.headerNode)) {
        updateVirtualHeaderNode(params_.headerNode);
    }
    if (params_.footerNode && old.footerNode && !params_.footerNode->hasEquivalentContent(*old.footerNode)) {
        updateVirtualFooterNode(params_.footerNode);
    }
}

bool RichDocEditorState::acceptOutsideMarkdown() {
    using namespace detail_rich_doc_editor_loading;
    const QString incoming = params_.initialMarkdown;
    const QString normalized = doc_codec::normalizeMarkdownForLoopGuard(incoming);
    const qint64 now = nowMs();
    if (pendingExternalMdEcho_) {
        const bool fresh = !pendingExternalMdEchoAt_ || now - *pendingExternalMdEchoAt_ < kEchoFreshMs;
        if (fresh && *pendingExternalMdEcho_ == normalized) {
            // The pane hands back what the editor gave it as it loaded;
            // what was typed since is still due.
            lastExportedMarkdown_ = incoming;
            parts_->drafts_->markDraftedUpTo(installEditMark_);
            parts_->drafts_->resetIdleTicks();
            pendingExternalMdEcho_.reset();
            pendingExternalMdEchoAt_.reset();
            return false;
        }
        if (!fresh) {
            pendingExternalMdEcho_.reset();
            pendingExternalMdEchoAt_.reset();
        }
    }
    if (normalized == doc_codec::normalizeMarkdownForLoopGuard(lastExportedMarkdown_.text())) return false;
    if (const auto& tableAt = parts_->tables_->lastTableMutationAt_; tableAt && now - *tableAt < kTableGuardMs) {
        lastExportedMarkdown_ = incoming;
        parts_->drafts_->setDraftDirty(false);
        parts_->drafts_->resetIdleTicks();
        return false;
    }
    if (lastUserInputAt_ && now - *lastUserInputAt_ < kTypingGuardMs) {
        lastExportedMarkdown_ = incoming;
        return false;
    }
    // Work in progress is never replaced under the user's hands.
    if (focused_) return false;

    reloadInProgress_ = true;
    const int generation = ++loadGeneration_;
    parts_->drafts_->stopPolling();
    parts_->drafts_->keepUnread({});
    teardownDoc();
    buildFromMarkdown(incoming, false, [this, generation, incoming] {
        if (!mounted_ || loadGeneration_ != generation) return;
        lastExportedMarkdown_ = incoming;
        addPostFrameCallback([this, generation] {
            if (mounted_ && loadGeneration_ == generation) {
                parts_->history_->pushHistorySnapshot(QStringLiteral("external_update"));
            }
        });
        Q_EMIT rebuildRequested();
        reloadInProgress_ = false;
    });
    return true;
}

void RichDocEditorState::teardownDoc() {
    parts_->ime_->finishComposing();
    parts_->history_->clear();
    parts_->drafts_->resetForNewDocument();
    // The caller installs the new document; the old one, with its composer,
    // goes after the frame that follows (installDocument).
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
    if (PlatformUndoManager::instance().client() == this) PlatformUndoManager::instance().setClient(nullptr);
    mounted_ = false;
    tasks_.clear();
    postFrame_.clear();
    changeReactions_.clear();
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

void RichDocEditorState::ensureFocus() {
    if (mounted_ && !focused_ && !loadingLeavesKeyboard()) Q_EMIT focusRequested();
}

void RichDocEditorState::attachDocumentListener() {
    if (viewportListenedDocument_ == document_.get()) return;
    QObject::disconnect(viewportConnection_);
    viewportListenedDocument_ = document_.get();
    if (document_) {
        viewportConnection_ = connect(document_.get(), &docedit::Document::changed, this, [this] { Q_EMIT viewportChanged(); });
    }
}

bool RichDocEditorState::isHrNode(const docedit::ParagraphNode& p) const {
    if (doc_codec::metaString(p, QStringLiteral("qvBlockType")) == QStringLiteral("hr")) return true;
    if (p.text().length() > 0 && p.text().hasAttributionIdAt(0, doc_codec::ids::kHrLine)) return true;
    QString t = p.text().text();
    if (t == doc_codec::kZwsp) t.clear();
    t = doc_codec::codecTrimmed(t);
    return !t.isEmpty() && doc_codec::codecPattern(QStringLiteral("hr_text")).match(t).hasMatch();
}

// What kind of block a paragraph is: nearly every part of the editor asks.
bool RichDocEditorState::isCodeBlockNode(const docedit::ParagraphNode& p) {
    return doc_codec::metaString(p, QStringLiteral("qvBlockType")).value_or(QString()) == QStringLiteral("code_block");
}

bool RichDocEditorState::isAtomicParagraphNode(const docedit::ParagraphNode& p) const {
    if (isHrNode(p)) return true;
    static const QStringList kinds = {QStringLiteral("hr"),      QStringLiteral("asset"),
                                      QStringLiteral("math_block"), QStringLiteral("code_block"),
                                      QStringLiteral("diagram"), QStringLiteral("canvas"),
                                      QStringLiteral("ink_canvas")};
    return kinds.contains(doc_codec::metaString(p, QStringLiteral("qvBlockType")).value_or(QString()));
}

bool RichDocEditorState::isEmbeddedBlockNode(const docedit::NodePtr& node) {
    if (!node) return false;
    if (docedit::nodeAs<docedit::ImageNode>(node)) return true;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return false;
    if (p->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("diagram"))) return true;
    const QString kind = doc_codec::metaString(*p, QStringLiteral("qvBlockType")).value_or(QString());
    return kind == QStringLiteral("canvas") || kind == QStringLiteral("ink_canvas");
}

docedit::NodePtr RichDocEditorState::caretParagraph() {
    return std::make_shared<docedit::ParagraphNode>(nid(), docedit::AttributedText(doc_codec::kZwsp));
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

doc_codec::BlockReadContext RichDocEditorState::blockReadContext() {
    doc_codec::BlockReadContext ctx;
    ctx.nid = [this] { return nid(); };
    ctx.markdownToNodes = [this](const QString& md) { return markdownToParagraphNodes(md); };
    return ctx;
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
    usedNodeIds_.clear();
    if (!skipEpochBump) bumpEditorSubtreeEpoch();
    const bool wasLoading = std::exchange(isLoading_, false);
    showingTop_ = false;
    topWhole_.reset();
    const bool topEdited = std::exchange(topEditCarried_, false);
    loadingMarkdown_.clear();
    if (wasLoading && params_.forceInitialDraftEmit && !initialDraftEmitted_) {
        addPostFrameCallback([this] {
            if (!mounted_ || isLoading_ || initialDraftEmitted_) return;
            lastExportedMarkdown_ = exportMarkdown();
            parts_->drafts_->setDraftDirty(false);
            initialDraftEmitted_ = true;
            qDebug() << "[F] RichDocEditor: deferred initial draft emit after async load";
            emitWrappedMarkdown(lastExportedMarkdown_.text());
        });
    }
    if (!skipMathNormalize) nodes = doc_codec::normalizeLegacyInlineMathDollarInNodes(nodes);
    // Formulas in the forms older notes and "$…$" text read back in would
    // show as nothing: they are drawn from placeholders.
    nodes = doc_codec::upgradeInlineFormulasInNodes(nodes);
    QList<docedit::NodePtr> list;
    if (params_.headerNode) list.append(params_.headerNode);
    if (nodes.isEmpty()) {
        list.append(std::make_shared<docedit::ParagraphNode>(nid(), docedit::AttributedText()));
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
            first = nid();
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
        ensureFocus();
        deferExportOfDocument();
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
    if (settleInstallNow_) {
        settle();
    } else {
        addPostFrameCallback(std::move(settle));
    }
    documentConnections_ << connect(document_.get(), &docedit::Document::changed, this, [this] {
        if (replacingViewNode_) return;
        parts_->drafts_->markMdDirty();
        // The first change after a lone snapshot makes undo available at once.
        parts_->history_->noteDocumentChanged();
    });
    if (mounted_) {
        editorReady_ = true;
        Q_EMIT rebuildRequested();
    }
}

void RichDocEditorState::installPlaceholder(const QString& text) {
    bumpEditorSubtreeEpoch();
    showingTop_ = false;
    topWhole_.reset();
    installDocument({std::make_shared<docedit::ParagraphNode>(nid(), docedit::AttributedText(text))}, false);
    editor_->prependHandler([](const docedit::EditRequest&) -> docedit::CommandPtr {
        return std::make_unique<detail_rich_doc_editor_loading::RefusedEditCommand>();
    });
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::installPreview(const QList<docedit::NodePtr>& nodes) {
    using namespace detail_rich_doc_editor_loading;
    bumpEditorSubtreeEpoch();
    QList<docedit::NodePtr> top;
    if (params_.headerNode) top.append(params_.headerNode);
    top.append(doc_codec::upgradeInlineFormulasInNodes(nodes.first(std::min(nodes.size(), kPreviewNodeCount))));
    installDocument(top, false);
    topRevision_ = document_->revision();
    // Not ready: what waits for the editor's document waits for the whole note.
    showingTop_ = true;
    topWhole_ = nodes;
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::installWholeNote(bool now) {
    if (!showingTop_ || !topWhole_) return;
    QList<docedit::NodePtr> nodes = *std::exchange(topWhole_, std::nullopt);
    // The top took the caret and keys meanwhile: what the user did there
    // stays, with the caret where it was.
    const QList<docedit::NodePtr> opened = nodes;
    topEditCarried_ = carryEditedTop(nodes);
    // Snapshots taken while the top stood hold the stored draft or whatever
    // Markdown came with the note (none with some maps: an empty note); one
    // undo goes back to the note as it opened.
    parts_->history_->clear();
    if (topEditCarried_) parts_->history_->undoStack().append(snapshotOfOpenedNote(opened));
    const std::optional<docedit::DocumentSelection> selection = getCurrentSelection();
    const bool wasNow = std::exchange(settleInstallNow_, now);
    initEditorWithNodes(std::move(nodes), false, false, true);
    settleInstallNow_ = wasNow;
    if (selection && document_->contains(selection->base.nodeId) && document_->contains(selection->extent.nodeId)) {
        composer_->setSelection(selection, docedit::reason::kUserInteraction);
    }
}

void RichDocEditorState::ensureWholeNote() {
    if (mounted_) installWholeNote(true);
}

void RichDocEditorState::ensureWholeNoteIfTopEdited() {
    if (!mounted_ || !showingTop_ || !topWhole_ || !document_) return;
    // A table cell's editor may hold what the top has not taken yet.
    parts_->embeddedBlocks_->commitOpenBlockEdits();
    if (document_->revision() != topRevision_) installWholeNote(true);
}

bool RichDocEditorState::keyWantsWholeNote(int key, Qt::KeyboardModifiers modifiers) {
    if (!commandDown(modifiers)) return false;
    // Control with End reaches the document's end, with Shift selecting to it.
    return (key == Qt::Key_A && !(modifiers & Qt::ShiftModifier)) || key == Qt::Key_End;
}

bool RichDocEditorState::carryEditedTop(QList<docedit::NodePtr>& nodes) {
    using namespace detail_rich_doc_editor_loading;
    if (!showingTop_ || !document_) return false;
    // Text an input method or an open table cell still holds goes into the top first.
    parts_->ime_->breakImeCompositionSoft();
    parts_->embeddedBlocks_->commitOpenBlockEdits();
    if (document_->revision() == topRevision_) return false;
    // The top is the header and the note's first nodes under the same ids:
    // what Enter, Backspace or a paste made of them stands for all of them.
    QList<docedit::NodePtr> whole;
    QSet<QString> ids;
    for (const docedit::NodePtr& n : document_->nodes()) {
        if (blocks::isVirtualNodeId(n->id())) continue;
        whole.append(n);
        ids.insert(n->id());
    }
    for (qsizetype i = std::min(nodes.size(), kPreviewNodeCount); i < nodes.size(); ++i) {
        // A document takes an id once; the top's node is the one the user saw.
        if (!ids.contains(nodes.at(i)->id())) whole.append(nodes.at(i));
    }
    nodes = std::move(whole);
    return true;
}

DocSnapshot RichDocEditorState::snapshotOfOpenedNote(const QList<docedit::NodePtr>& nodes) {
    blocks::SideTablesScope tables(sideTables_);
    DocSnapshot s;
    // In the form of the live document's capture: "updated_at" 0.
    s.json = doc_codec::writeDraftJson(doc_codec::upgradeInlineFormulasInNodes(nodes), 0);
    s.hash = quint64(qHash(s.json));
    s.selection = getCurrentSelection();
    return s;
}

void RichDocEditorState::initEditorWithBlocksNodesAsync(QList<docedit::NodePtr> nodes, const QString& markdown) {
    using namespace detail_rich_doc_editor_loading;
    const int generation = loadGeneration_;
    lastExportedMarkdown_ = markdown;
    parts_->drafts_->setDraftDirty(false);
    markPendingExternalMdEcho(markdown);
    isLoading_ = true;
    loadingMarkdown_ = markdown;
    // The note's first blocks show in the first frame, where a placeholder
    // used to; they stand as the placeholder did (no draft, no history)
    // until the whole note replaces them.
    if (loadGeneration_ == generation) installPreview(nodes);
    post(
        [this, generation] {
            if (mounted_ && loadGeneration_ == generation) installWholeNote(false);
        },
        kPlaceholderDelay);
}

void RichDocEditorState::buildFromMarkdown(const QString& markdown, bool isSync, std::function<void()> done) {
    using namespace detail_rich_doc_editor_loading;
    sideTables_.clearAllTaskReminders();
    const QString md = params_.firstLineIndent ? doc_codec::stripLeadingFullWidthSpacesFromParagraphs(markdown) : markdown;
    const int generation = loadGeneration_;
    if (!isSync && md.size() >= kSyncMarkdownLimit) {
        lastExportedMarkdown_ = md;
        parts_->drafts_->setDraftDirty(false);
        markPendingExternalMdEcho(md);
        isLoading_ = true;
        loadingMarkdown_ = md;
        installPlaceholder(loadingText(QString::number(double(md.size()) / 1024.0, 'f', 1) + QStringLiteral(" KB")));
        // Let the placeholder paint, then parse in a task of its own.
        post(
            [this, generation, md, done] {
                if (!mounted_ || loadGeneration_ != generation) {
                    if (done) done();
                    return;
                }
                post([this, generation, md, done] {
                    if (mounted_ && loadGeneration_ == generation) {
                        QList<docedit::NodePtr> nodes = markdownToParagraphNodes(md);
                        if (mounted_ && loadGeneration_ == generation) initEditorWithNodes(std::move(nodes));
                    }
                    if (done) done();
                });
            },
            kPlaceholderDelay);
        return;
    }
    QList<docedit::NodePtr> nodes = markdownToParagraphNodes(md);
    if (loadGeneration_ == generation) initEditorWithNodes(std::move(nodes));
    if (done) done();
}

void RichDocEditorState::replaceAllMarkdownFromOutside(const QString& markdown) {
    // Else the whole note, due after its top, would replace the new text.
    ensureWholeNote();
    // The whole body is replaced, what it could not show with it.
    parts_->drafts_->keepUnread({});
    if (parts_->find_->panelVisible()) parts_->find_->dismissFindPanel(false);
    parts_->history_->pushHistorySnapshot(QStringLiteral("template_full"));
    const QList<DocSnapshot> undo = parts_->history_->undoStack();
    teardownDoc();
    buildFromMarkdown(markdown, true);
    parts_->history_->undoStack() = undo;
    lastExportedMarkdown_ = markdown;
    if (params_.onMarkdownChanged) params_.onMarkdownChanged(markdown);
    emitWrappedMarkdown(markdown);
    parts_->history_->updateHistoryVN();
    Q_EMIT rebuildRequested();
}

void RichDocEditorState::markPendingExternalMdEcho(const QString& markdown) {
    pendingExternalMdEcho_ = doc_codec::normalizeMarkdownForLoopGuard(markdown);
    pendingExternalMdEchoAt_ = nowMs();
}

// ---- Images that name local files --------------------------------------------

QCoro::Task<> RichDocEditorState::migrateLegacyResourcesOnOpen() {
    using namespace detail_rich_doc_editor_loading;
    if (legacyResourcesMigrated_) co_return;
    legacyResourcesMigrated_ = true;
    if (!document_ || !params_.saveImageFromUrl) co_return;

    struct Candidate {
        QString id;
        QString path;
    };
    QList<Candidate> candidates;
    for (const docedit::NodePtr& n : document_->nodes()) {
        auto* image = docedit::nodeAs<docedit::ImageNode>(n);
        if (!image) continue;
        const std::optional<QString> path = links::tryLocalFilePathFromImageUrl(image->imageUrl());
        if (!path) continue;
        // Synced, imported or AI-written text can name any file: only real
        // images of a sane size are candidates, and only with the user's yes.
        const QFileInfo info(*path);
        if (!info.isFile() || info.size() > kLegacyImageCap) continue;
        QImageReader reader(*path);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead()) continue;
        candidates.append({n->id(), *path});
    }
    if (candidates.isEmpty() || !params_.confirmLocalImageImport) co_return;

    QPointer<RichDocEditorState> self(this);
    QStringList paths;
    for (const Candidate& c : candidates) paths << c.path;
    auto confirm = params_.confirmLocalImageImport;
    QCoro::Task<bool> asked = confirm(paths);
    const bool allowed = co_await std::move(asked);
    if (!self || !self->mounted_ || !allowed) co_return;

    int changed = 0;
    for (const Candidate& c : candidates) {
        if (!self || !self->mounted_) co_return;
        std::optional<QString> answer;
        try {
            auto save = params_.saveImageFromUrl;
            QCoro::Task<std::optional<QString>> saving = save(c.path);
            answer = co_await std::move(saving);
        } catch (const std::exception& e) {
            qDebug() << "[MigrateRes] import failed:" << e.what();
            continue;
        }
        if (!self || !self->mounted_) co_return;
        if (!answer) continue;
        const std::optional<QString> url = links::coerceToAttachmentUrl(*answer);
        if (!url || !document_) continue;
        const docedit::NodePtr current = document_->nodeById(c.id);
        auto* image = docedit::nodeAs<docedit::ImageNode>(current);
        if (!image) continue;
        docedit::Metadata meta = image->metadata();
        const QString resourceId = links::resourceIdFromAttachmentUrl(*url).value_or(QString());
        if (!resourceId.isEmpty()) meta.insert(QStringLiteral("resource_id"), resourceId);
        meta.insert(QStringLiteral("blockType"), QVariant::fromValue(docedit::named(QStringLiteral("image"))));
        editor_->execute(docedit::request<docedit::ReplaceNodeRequest>(
            c.id, std::make_shared<docedit::ImageNode>(c.id, *url, image->altText(), meta)));
        ++changed;
    }
    if (changed > 0) {
        parts_->drafts_->setDraftDirty(true);
        lastExportedMarkdown_.clear();
        parts_->drafts_->emitDraftNowFromDoc(QStringLiteral("migrateLegacyResources"));
    }
}
