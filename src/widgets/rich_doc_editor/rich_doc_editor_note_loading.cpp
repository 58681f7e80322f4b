// Loading a note's content: the first load's choice and its finishing steps,
// Markdown behind a placeholder when large, a large note's top while the
// whole of it waits, and Markdown from outside.
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"

#include "core/blocks/block_side_data.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/legacy_normalization.h"
#include "core/doc_codec/markdown_load_utils.h"
#include "core/doc_codec/markdown_reader.h"
#include "core/doc_editor/edit_requests.h"
#include "l10n/s.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/exported_markdown.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"

#include <QtCore/QDebug>
#include <QtCore/QSet>

namespace detail_rich_doc_editor_note_loading {

// The blocks a large note shows while the whole of it goes in: more than a
// tall screen holds, few enough to lay out in a fraction of a frame.
constexpr int kSyncNodeLimit = 200;
constexpr qsizetype kPreviewNodeCount = 150;
constexpr qsizetype kSyncMarkdownLimit = 5000;
constexpr std::chrono::milliseconds kPlaceholderDelay{50};
constexpr qint64 kEchoFreshMs = 180'000;
constexpr qint64 kTableGuardMs = 45'000;
constexpr qint64 kTypingGuardMs = 5'000;

bool chinese() { return S::hasCurrent() && S::currentIsChinese(); }

QString loadingText(const QString& amount) {
    return (chinese() ? QStringLiteral("正在加载文档 (") : QStringLiteral("Loading document (")) + amount + QStringLiteral(")...");
}

// What an edit of the loading placeholder becomes: it is no part of the note,
// so nothing typed there could be kept.
class RefusedEditCommand : public docedit::EditCommand {
public:
    QString name() const override { return QStringLiteral("refused_while_loading"); }
    void execute(docedit::CommandContext&) override {}
};

}  // namespace detail_rich_doc_editor_note_loading

EditorLoading::EditorLoading(EditorContext& context, EditorLoadingHost& host) : context_(context), host_(host) {}

std::optional<docedit::DocumentSelection> EditorLoading::currentSelection() const {
    docedit::DocumentComposer* composer = context_.composer();
    return composer ? composer->selection() : std::nullopt;
}

bool EditorLoading::installing() {
    const bool wasLoading = std::exchange(isLoading_, false);
    if (wasLoading && context_.params().forceInitialDraftEmit && !initialDraftEmitted_) {
        context_.addPostFrameCallback([this] {
            if (!context_.mounted() || isLoading_ || initialDraftEmitted_) return;
            host_.lastExportedMarkdown() = host_.exportMarkdown();
            host_.drafts().setDraftDirty(false);
            initialDraftEmitted_ = true;
            qDebug() << "[F] RichDocEditor: deferred initial draft emit after async load";
            host_.emitWrappedMarkdown(host_.lastExportedMarkdown().text());
        });
    }
    showingTop_ = false;
    topWhole_.reset();
    const bool topEdited = std::exchange(topEditCarried_, false);
    loadingMarkdown_.clear();
    return topEdited;
}

// ---- The first load ------------------------------------------------------------

void EditorLoading::chooseAndLoadInitialContent() {
    const RichDocEditorParams& p = context_.params();
    blocks::SideTablesScope tables(host_.sideTables());
    using namespace detail_rich_doc_editor_note_loading;
    std::optional<QList<docedit::NodePtr>> nodes;
    std::optional<QString> markdown;
    // What the note holds and the editor cannot show goes back into every draft.
    doc_codec::UnreadEntries unread;
    if (p.initialDraftMap) {
        nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(*p.initialDraftMap, host_.blockReadContext(), true,
                                                                        &unread);
        markdown = doc_codec::extractMarkdownFromDraftMap(*p.initialDraftMap);
        host_.drafts().keepUnread(std::move(unread));
    } else if (p.initialDraftJson) {
        if (const Json* draft = initialDraftParsed()) {
            nodes = doc_codec::tryBuildParagraphNodesFromBlocksV1SubFromMap(*draft, host_.blockReadContext(), true, &unread);
            markdown = doc_codec::extractMarkdownFromDraftMap(*draft);
            host_.drafts().keepUnread(std::move(unread));
        } else {
            blocks::qvClearAllTaskReminders();  // as a whole note's read does when its draft is unreadable
        }
    }
    const QString md = markdown.value_or(p.initialMarkdown);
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
        host_.initEditorWithNodes(*nodes, true);
    } else {
        initEditorWithBlocksNodesAsync(*nodes, md);
    }
}

const Json* EditorLoading::initialDraftParsed() {
    const RichDocEditorParams& p = context_.params();
    if (!p.initialDraftJson || p.initialDraftJson->isEmpty()) return nullptr;
    if (!initialDraftRead_ || initialDraftSource_ != *p.initialDraftJson) {
        initialDraftSource_ = *p.initialDraftJson;
        initialDraftValue_ = json::parseObject(initialDraftSource_.toUtf8());
        initialDraftRead_ = true;
    }
    return initialDraftValue_ ? &*initialDraftValue_ : nullptr;
}

void EditorLoading::runFirstLoadFinishingSteps() {
    const RichDocEditorParams& p = context_.params();
    if (!context_.mounted()) return;
    host_.ensureFocus();
    if (!isLoading_) {
        if (!p.draftFromStoredBlocks && host_.editor()) {
            const QList<docedit::NodePtr> current = context_.document()->nodes();
            for (const docedit::NodePtr& n : current) {
                if (!docedit::nodeAs<docedit::ParagraphNode>(n)) continue;
                if (doc_codec::normalizeLegacyLinksToNativeInParagraphOnLoad(*host_.editor(), n->id())) {
                    legacyLinksNormalizedOnLoad_ = true;
                }
            }
        }
        // Runs on by itself; it checks that the editor is still there after every wait.
        host_.migrateLegacyResources();
    }
    host_.post([this] { runInitialDraftDecision(); }, std::chrono::milliseconds(0));
    const Json* draft = initialDraftParsed();
    if (host_.drafts().lastDraftJson().isEmpty() && draft && doc_codec::isBlocksDraft(*draft)) {
        host_.drafts().setLastDraftJson(p.initialDraftJson->toUtf8());
        host_.drafts().markDraftedUpTo(host_.installEditMark());
    }
    if (!isLoading_) host_.history().pushHistorySnapshot(QStringLiteral("init"));
    host_.history().updateHistoryVN();
}

void EditorLoading::runInitialDraftDecision() {
    const RichDocEditorParams& p = context_.params();
    if (!context_.mounted() || isLoading_) return;
    host_.deferExportOfDocument();
    // The note as it opened is stored; keys typed since are not (a large
    // note's whole may have come, and taken them, before this step).
    host_.drafts().markDraftedUpTo(host_.installEditMark());
    const Json* draft = initialDraftParsed();
    const bool due = p.forceInitialDraftEmit ||
                     (p.initialDraftJson && (legacyLinksNormalizedOnLoad_ || !draft || !doc_codec::isBlocksDraft(*draft) ||
                                             !doc_codec::hasStructuredBlocksInDraftMap(*draft)));
    if (!due || initialDraftEmitted_) return;
    initialDraftEmitted_ = true;
    qDebug() << "[F] RichDocEditor: emitting initial draft (forceInitialDraftEmit=" << p.forceInitialDraftEmit << ")";
    host_.emitWrappedMarkdown(host_.lastExportedMarkdown().text());
}

// ---- A large note's top -----------------------------------------------------------

void EditorLoading::installPlaceholder(const QString& text) {
    host_.bumpEditorSubtreeEpoch();
    showingTop_ = false;
    topWhole_.reset();
    host_.installDocument({std::make_shared<docedit::ParagraphNode>(host_.newNodeId(), docedit::AttributedText(text))});
    host_.editor()->prependHandler([](const docedit::EditRequest&) -> docedit::CommandPtr {
        return std::make_unique<detail_rich_doc_editor_note_loading::RefusedEditCommand>();
    });
    context_.requestRebuild();
}

void EditorLoading::installPreview(const QList<docedit::NodePtr>& nodes) {
    using namespace detail_rich_doc_editor_note_loading;
    host_.bumpEditorSubtreeEpoch();
    QList<docedit::NodePtr> top;
    if (context_.params().headerNode) top.append(context_.params().headerNode);
    top.append(doc_codec::upgradeInlineFormulasInNodes(nodes.first(std::min(nodes.size(), kPreviewNodeCount))));
    host_.installDocument(top);
    topRevision_ = context_.document()->revision();
    // Not ready: what waits for the editor's document waits for the whole note.
    showingTop_ = true;
    topWhole_ = nodes;
    context_.requestRebuild();
}

void EditorLoading::installWholeNote(bool now) {
    if (!showingTop_ || !topWhole_) return;
    QList<docedit::NodePtr> nodes = *std::exchange(topWhole_, std::nullopt);
    // The top took the caret and keys meanwhile: what the user did there
    // stays, with the caret where it was.
    const QList<docedit::NodePtr> opened = nodes;
    topEditCarried_ = carryEditedTop(nodes);
    // Snapshots taken while the top stood hold the stored draft or whatever
    // Markdown came with the note (none with some maps: an empty note); one
    // undo goes back to the note as it opened.
    host_.history().clear();
    if (topEditCarried_) host_.history().undoStack().append(snapshotOfOpenedNote(opened));
    const std::optional<docedit::DocumentSelection> selection = currentSelection();
    const bool wasNow = std::exchange(settleInstallNow_, now);
    host_.initEditorWithNodes(std::move(nodes), true);
    settleInstallNow_ = wasNow;
    docedit::Document* document = context_.document();
    if (selection && document->contains(selection->base.nodeId) && document->contains(selection->extent.nodeId)) {
        context_.composer()->setSelection(selection, docedit::reason::kUserInteraction);
    }
}

void EditorLoading::ensureWholeNote() {
    if (context_.mounted()) installWholeNote(true);
}

void EditorLoading::ensureWholeNoteIfTopEdited() {
    if (!context_.mounted() || !showingTop_ || !topWhole_ || !context_.document()) return;
    // A table cell's editor may hold what the top has not taken yet.
    host_.embeddedBlocks().commitOpenBlockEdits();
    if (context_.document()->revision() != topRevision_) installWholeNote(true);
}

bool EditorLoading::keyWantsWholeNote(int key, Qt::KeyboardModifiers modifiers) {
    if (!commandDown(modifiers)) return false;
    // Control with End reaches the document's end, with Shift selecting to it.
    return (key == Qt::Key_A && !(modifiers & Qt::ShiftModifier)) || key == Qt::Key_End;
}

bool EditorLoading::carryEditedTop(QList<docedit::NodePtr>& nodes) {
    using namespace detail_rich_doc_editor_note_loading;
    docedit::Document* document = context_.document();
    if (!showingTop_ || !document) return false;
    // Text an input method or an open table cell still holds goes into the top first.
    host_.ime().breakImeCompositionSoft();
    host_.embeddedBlocks().commitOpenBlockEdits();
    if (document->revision() == topRevision_) return false;
    // The top is the header and the note's first nodes under the same ids:
    // what Enter, Backspace or a paste made of them stands for all of them.
    QList<docedit::NodePtr> whole;
    QSet<QString> ids;
    for (const docedit::NodePtr& n : document->nodes()) {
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

DocSnapshot EditorLoading::snapshotOfOpenedNote(const QList<docedit::NodePtr>& nodes) {
    blocks::SideTablesScope tables(host_.sideTables());
    DocSnapshot s;
    // In the form of the live document's capture: "updated_at" 0.
    s.json = doc_codec::writeDraftJson(doc_codec::upgradeInlineFormulasInNodes(nodes), 0);
    s.hash = quint64(qHash(s.json));
    s.selection = currentSelection();
    return s;
}

void EditorLoading::initEditorWithBlocksNodesAsync(QList<docedit::NodePtr> nodes, const QString& markdown) {
    using namespace detail_rich_doc_editor_note_loading;
    const int generation = loadGeneration_;
    host_.lastExportedMarkdown() = markdown;
    host_.drafts().setDraftDirty(false);
    markPendingExternalMdEcho(markdown);
    isLoading_ = true;
    loadingMarkdown_ = markdown;
    // The note's first blocks show in the first frame, where a placeholder
    // used to; they stand as the placeholder did (no draft, no history)
    // until the whole note replaces them.
    if (loadGeneration_ == generation) installPreview(nodes);
    host_.post(
        [this, generation] {
            if (context_.mounted() && loadGeneration_ == generation) installWholeNote(false);
        },
        kPlaceholderDelay);
}

void EditorLoading::buildFromMarkdown(const QString& markdown, bool isSync, std::function<void()> done) {
    using namespace detail_rich_doc_editor_note_loading;
    host_.sideTables().clearAllTaskReminders();
    const QString md =
        context_.params().firstLineIndent ? doc_codec::stripLeadingFullWidthSpacesFromParagraphs(markdown) : markdown;
    const int generation = loadGeneration_;
    if (!isSync && md.size() >= kSyncMarkdownLimit) {
        host_.lastExportedMarkdown() = md;
        host_.drafts().setDraftDirty(false);
        markPendingExternalMdEcho(md);
        isLoading_ = true;
        loadingMarkdown_ = md;
        installPlaceholder(loadingText(QString::number(double(md.size()) / 1024.0, 'f', 1) + QStringLiteral(" KB")));
        // Let the placeholder paint, then parse in a task of its own.
        host_.post(
            [this, generation, md, done] {
                if (!context_.mounted() || loadGeneration_ != generation) {
                    if (done) done();
                    return;
                }
                host_.post(
                    [this, generation, md, done] {
                        if (context_.mounted() && loadGeneration_ == generation) {
                            QList<docedit::NodePtr> nodes = host_.markdownToParagraphNodes(md);
                            if (context_.mounted() && loadGeneration_ == generation) {
                                host_.initEditorWithNodes(std::move(nodes), false);
                            }
                        }
                        if (done) done();
                    },
                    std::chrono::milliseconds(0));
            },
            kPlaceholderDelay);
        return;
    }
    QList<docedit::NodePtr> nodes = host_.markdownToParagraphNodes(md);
    if (loadGeneration_ == generation) host_.initEditorWithNodes(std::move(nodes), false);
    if (done) done();
}

void EditorLoading::replaceAllMarkdownFromOutside(const QString& markdown) {
    // Else the whole note, due after its top, would replace the new text.
    ensureWholeNote();
    // The whole body is replaced, what it could not show with it.
    host_.drafts().keepUnread({});
    if (host_.find().panelVisible()) host_.find().dismissFindPanel(false);
    EditorHistory& history = host_.history();
    history.pushHistorySnapshot(QStringLiteral("template_full"));
    const QList<DocSnapshot> undo = history.undoStack();
    teardownDoc();
    buildFromMarkdown(markdown, true);
    history.undoStack() = undo;
    host_.lastExportedMarkdown() = markdown;
    if (context_.params().onMarkdownChanged) context_.params().onMarkdownChanged(markdown);
    host_.emitWrappedMarkdown(markdown);
    history.updateHistoryVN();
    host_.rebuildNow();
}

void EditorLoading::markPendingExternalMdEcho(const QString& markdown) {
    pendingExternalMdEcho_ = doc_codec::normalizeMarkdownForLoopGuard(markdown);
    pendingExternalMdEchoAt_ = context_.nowMs();
}

bool EditorLoading::acceptOutsideMarkdown(const QString& incoming) {
    using namespace detail_rich_doc_editor_note_loading;
    const QString normalized = doc_codec::normalizeMarkdownForLoopGuard(incoming);
    const qint64 now = context_.nowMs();
    EditorDrafts& drafts = host_.drafts();
    if (pendingExternalMdEcho_) {
        const bool fresh = !pendingExternalMdEchoAt_ || now - *pendingExternalMdEchoAt_ < kEchoFreshMs;
        if (fresh && *pendingExternalMdEcho_ == normalized) {
            // The pane hands back what the editor gave it as it loaded;
            // what was typed since is still due.
            host_.lastExportedMarkdown() = incoming;
            drafts.markDraftedUpTo(host_.installEditMark());
            drafts.resetIdleTicks();
            pendingExternalMdEcho_.reset();
            pendingExternalMdEchoAt_.reset();
            return false;
        }
        if (!fresh) {
            pendingExternalMdEcho_.reset();
            pendingExternalMdEchoAt_.reset();
        }
    }
    if (normalized == doc_codec::normalizeMarkdownForLoopGuard(host_.lastExportedMarkdown().text())) return false;
    if (const auto& tableAt = host_.tables().lastTableMutationAt_; tableAt && now - *tableAt < kTableGuardMs) {
        host_.lastExportedMarkdown() = incoming;
        drafts.setDraftDirty(false);
        drafts.resetIdleTicks();
        return false;
    }
    if (const std::optional<qint64> input = host_.lastUserInputAt(); input && now - *input < kTypingGuardMs) {
        host_.lastExportedMarkdown() = incoming;
        return false;
    }
    // Work in progress is never replaced under the user's hands: an open
    // table cell has the keyboard without the editor.
    if (host_.focused() || host_.embeddedBlocks().hasOpenBlockEdits()) return false;

    reloadInProgress_ = true;
    const int generation = ++loadGeneration_;
    drafts.stopPolling();
    drafts.keepUnread({});
    teardownDoc();
    buildFromMarkdown(incoming, false, [this, generation, incoming] {
        if (!context_.mounted() || loadGeneration_ != generation) return;
        host_.lastExportedMarkdown() = incoming;
        context_.addPostFrameCallback([this, generation] {
            if (context_.mounted() && loadGeneration_ == generation) {
                host_.history().pushHistorySnapshot(QStringLiteral("external_update"));
            }
        });
        host_.rebuildNow();
        reloadInProgress_ = false;
    });
    return true;
}

void EditorLoading::teardownDoc() {
    host_.ime().finishComposing();
    host_.history().clear();
    host_.drafts().resetForNewDocument();
    // The old document, with its composer, goes after the frame that follows
    // the new one's install.
}
