// The pane's lifetime, its rich editor and the switch to another note.
#include "widgets/editor_pane/editor_pane_state.h"

#include "widgets/editor_pane/editor_pane_ai.h"
#include "widgets/editor_pane/editor_pane_header.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"

#include "core/ai/ai_service.h"
#include "core/app_settings/settings_service.h"

#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/editor.h"
#include "core/doc_editor/keyboard.h"
#include "core/doc_editor/nodes.h"
#include "core/derived/derived_service.h"
#include "core/repair/repair_service.h"
#include "foundation/io/private_files.h"
#include "core/links/wiki_completion.h"
#include "import/embed_content_query.h"
#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/ime_message_filter/ime_message_filter.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/editor_pane/editor_pane_binding.h"
#include "widgets/editor_pane/editor_pane_history.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor_pane/editor_pane_source_mode.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "widgets/editor_pane/editor_pane_note_lock.h"
#include "widgets/editor_pane/editor_pane_properties.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_stylesheet.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QUuid>

namespace tessik::detail_editor_pane_state {

// The system font stands for "no family" in the settings.
QString editorFamily(const AppSettings& s) {
    const QString f = s.editorFontFamily.value_or(QString());
    return f == QStringLiteral("系统默认") ? QString() : f;
}

QCoro::Task<void> flushQuietly(QString noteId) {
    try {
        co_await NoteService::instance().flushPrimaryJson(noteId);
    } catch (...) {
        // The note store keeps the document and retries; its status already told the user.
        qWarning().noquote() << "[EditorPane] flush failed:" << failureMessage(std::current_exception());
    }
}

}  // namespace tessik::detail_editor_pane_state

EditorPaneState::EditorPaneState(EditorPaneArgs args, QObject* parent, std::shared_ptr<TimerSource> timers,
                                 std::shared_ptr<const Clock> clock)
    : EditorPaneContext(std::move(args), std::move(timers), std::move(clock), parent) {
    if (args_.key) args_.key->state_ = this;
    controller_ = std::make_unique<WysController>();
    addParts();
    findQuarantine();
    registerCoreOperations();
    toolbar_ = new PaneToolbarState(this);
    // The tag assistant looks at each note afresh, from the frame after it shows.
    tagAssistant_ = new TagAssistantState(this, timers_, clock_);
    afterFrame([this] { tagAssistant_->start(); });
    connect(this, &EditorPaneState::noteSwitched, tagAssistant_, [this] {
        if (tagAssistant_->noteShown()) afterFrame([this] { tagAssistant_->start(); });
    });
    // Typing in the rich editor asks the tag assistant again, as in source mode.
    connect(this, &EditorPaneContext::edited, tagAssistant_, &TagAssistantState::maybeRetrigger);
    edgeHandle_ = new EditorEdgeHandleController(edgeHandleInputs(), timers_, this, clock_);
    connect(this, &EditorPaneState::noteSwitched, edgeHandle_, [this] { edgeHandle_->setInputs(edgeHandleInputs()); });
    connect(&DerivedService::instance(), &DerivedService::updates, this, &EditorPaneState::linkIndexChanged);
    // A note opened before the vault's index had loaded read no links from it.
    connect(&DerivedService::instance(), &DerivedService::loaded, this, &EditorPaneState::linkIndexChanged);
    for (EditorPanePart* p : parts_) p->paneBuilt();
}

QCoro::Task<void> EditorPaneState::adoptOutsideEdit(QString id) { return part<EditorPaneBinding>()->adoptOutsideEdit(std::move(id)); }

QCoro::Task<void> EditorPaneState::reloadFromPrimaryJson() { return part<EditorPaneBinding>()->reloadFromPrimaryJson(); }

void EditorPaneState::flushSaveChain() { part<EditorPaneSaveChain>()->flushSaveChain(); }

QCoro::Task<void> EditorPaneState::flushSaveChainAsync() { return part<EditorPaneSaveChain>()->flushSaveChainAsync(); }

void EditorPaneState::flushMetaChange() { part<EditorPaneSaveChain>()->flushMetaChange(); }

bool EditorPaneState::flushWysMarkdownBeforeLeave() { return part<EditorPaneSaveChain>()->flushWysMarkdownBeforeLeave(); }

QCoro::Task<void> EditorPaneState::manualSave() { return part<EditorPaneSaveChain>()->manualSave(); }

void EditorPaneState::showHistoryDialog() { part<EditorPaneHistory>()->showHistoryDialog(); }

void EditorPaneState::showRenamedTitle(const QString& title) { part<EditorPaneTitle>()->showRenamedTitle(title); }

MarkdownSourceMode* EditorPaneState::source() const { return sourceMode_ ? sourceMode_->source() : nullptr; }

void EditorPaneState::insertTextAtCursor(const QString& text) { sourceMode_->insertTextAtCursor(text); }

void EditorPaneState::rewriteBody(const QString& text) { sourceMode_->rewriteBody(text); }

void EditorPaneState::persistSourceNow() { sourceMode_->persistNow(); }

void EditorPaneState::placeSourceCaret(int offset) { sourceMode_->placeCaret(offset); }

QCoro::Task<void> EditorPaneState::loadSourceText() {
    // Held in locals: g++ ends a temporary awaited in a condition too early.
    QCoro::Task<bool> reading = sourceMode_->loadText();
    const bool shown = co_await std::move(reading);
    if (!shown) co_return;
    loaded_ = true;
    Q_EMIT loadedChanged();
}

void EditorPaneState::setNoteTags(const QStringList& tags) { part<EditorPaneProperties>()->handleTagsChangedFromProperties(tags); }

void EditorPaneState::rebuildHeader() {
    ++headerRevision_;
    part<EditorPaneHeader>()->refreshVirtualHeader();
    Q_EMIT metaChanged();
}

QString EditorPaneState::currentContent() const {
    if (isWysiwyg()) return controller_ ? controller_->markdownSnapshot() : QString();
    return sourceMode_ ? sourceMode_->source()->text() : QString();
}

QCoro::Task<void> EditorPaneState::handleSettingsChanged(AppSettings settings) {
    // The owner adopts and saves them: a save of its own here would race
    // the owner's next save of what it holds.
    std::weak_ptr<bool> alive = alive_;
    if (const std::function<void(const AppSettings&)> tell = args_.onSettingsChanged) {
        tell(settings);
    } else {
        co_await SettingsService::instance().saveApp(settings);
    }
    if (alive.expired() || !mounted_) co_return;
    // The note's own style and its kind's theme stay over the new settings.
    adoptAppSettings(settings);
    part<EditorPaneAi>()->settingsAdopted();
    Q_EMIT toolbarInputsChanged();
}

EditorPaneState::~EditorPaneState() {
    frameTasks_.clear();
    for (EditorPanePart* p : parts_) p->takePendingEdits();
    // What was typed since the last draft reaches the note store before the
    // editor goes; the store writes it on its own.
    if (args_.note && !args_.note->isMasked() && !isWysiwyg()) {
        persistSourceNow();
        if (isPrimaryJsonNote()) {
            auto flush = tessik::detail_editor_pane_state::flushQuietly(noteId());
            Q_UNUSED(flush)
        }
    }
    if (args_.note && !args_.note->isMasked() && isWysiwyg()) {
        controller_->flushDraftNow(QStringLiteral("dispose_flush"));
        if (isPrimaryJsonNote()) {
            auto flush = tessik::detail_editor_pane_state::flushQuietly(noteId());
            Q_UNUSED(flush)
        } else {
            part<EditorPaneSaveChain>()->flushWysMarkdownExport(QStringLiteral("dispose"));
        }
        EditorPaneHistory& history = *part<EditorPaneHistory>();
        if (history.dirtySinceSnapshot()) {
            auto version = history.saveHistorySnapshot(QStringLiteral("exit"));
            Q_UNUSED(version)
        }
    }
    for (EditorPanePart* p : parts_) p->disposing();
    *alive_ = false;
    mounted_ = false;
    for (EditorPanePart* p : parts_) p->unmounted();
    // The editor's state still names the controller while it is torn down;
    // so does an editor a rebuild retired whose deferred delete has not run.
    delete item_.data();
    for (RichDocEditor* retired : findChildren<RichDocEditor*>(Qt::FindDirectChildrenOnly)) delete retired;
    if (args_.key && args_.key->state_ == this) args_.key->state_ = nullptr;
    toolbar_->paneGone();
}

void EditorPaneState::triggerSettingsSave() { part<EditorPaneSaveChain>()->saveMetaDebounced(); }

void EditorPaneState::setWindowWidth(qreal width) {
    if (qFuzzyCompare(width, windowWidth_)) return;
    windowWidth_ = width;
    Q_EMIT windowWidthChanged();
}

void EditorPaneState::linkIndexChanged() {
    Q_EMIT backlinkCountChanged();
    part<EditorPaneHeader>()->linkIndexChanged();
}

EditorPaneState* EditorPaneKey::currentState() const { return qobject_cast<EditorPaneState*>(state_.data()); }

// ---- Commands --------------------------------------------------------------------

void EditorPaneState::perform(PaneOperation operation) {
    const auto it = operations_.constFind(int(operation));
    if (it != operations_.cend() && it->run) it->run();
}

bool EditorPaneState::canPerform(PaneOperation operation) const {
    const auto it = operations_.constFind(int(operation));
    return it != operations_.cend() && it->run && (!it->available || it->available());
}

void EditorPaneState::registerCoreOperations() {
    using O = PaneOperation;
    const std::pair<O, void (EditorPaneState::*)()> own[] = {
        {O::showBacklinks, &EditorPaneState::showBacklinks},
    };
    for (const auto& [operation, run] : own) registerOperation(operation, [this, run = run] { (this->*run)(); });
}

QColor EditorPaneState::paperInk() const {
    return QVgetSubtleInkColor(QVcolorWithFallback(args_.paperColorHex.isEmpty() ? args_.settings.editorPaperColorHex
                                                                                 : args_.paperColorHex,
                                                   Qt::white));
}

void EditorPaneState::afterFrame(std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    frameTasks_.push_back(timers_->startSingleShot(std::chrono::milliseconds(0), [this, alive, fn = std::move(fn)] {
        if (alive.expired() || !mounted_) return;
        fn();
    }));
    // Fired handles are dropped with the next batch; a few at most live at once.
    if (frameTasks_.size() > 16) frameTasks_.erase(frameTasks_.begin(), frameTasks_.end() - 8);
}

void EditorPaneState::findQuarantine() {
    quarantine_.clear();
    readOnly_ = args_.note && private_files::isReadOnly(EditorPaneHistory::vaultRootOf(args_.note->file()));
    if (!args_.note || !isPrimaryJsonNote()) return;
    bool exists = true;
    try {
        exists = NoteService::instance().primaryJsonExists(noteId());
    } catch (...) {
    }
    if (!exists) quarantine_ = RepairService::quarantineOf(EditorPaneHistory::vaultRootOf(args_.note->file()), noteId());
}

QString EditorPaneState::quarantineNotice() const {
    if (quarantine_.isEmpty()) return {};
    const QString where = RepairService::kQuarantineDir + QLatin1Char('/') + quarantine_;
    return bilingual(QStringLiteral("This note is in quarantine: the integrity check found it damaged and moved its files to "
                                    "%1. It is not opened or changed here, and sync leaves the other devices' copies alone. "
                                    "A newer copy from another device brings it back; Vault Center → Data restores a "
                                    "backup that holds it.")
                         .arg(where),
                     QStringLiteral("这篇笔记已被隔离：完整性检查发现它已损坏，并将其文件移到了 %1。此处不会打开或修改它，"
                                    "同步也不会动其他设备上的副本。其他设备上更新的副本会把它带回；也可在 库中心 → 数据 中"
                                    "恢复包含它的备份。")
                         .arg(where));
}

QString EditorPaneState::readOnlyNotice() const {
    if (!readOnly_) return {};
    return bilingual(QStringLiteral("Read-only: another app has this vault open. Changes cannot be made here."),
                     QStringLiteral("只读：另一个应用正打开着此库，无法在此修改。"));
}

void EditorPaneState::later(std::chrono::milliseconds delay, std::function<void()> fn) {
    std::weak_ptr<bool> alive = alive_;
    frameTasks_.push_back(timers_->startSingleShot(delay, [this, alive, fn = std::move(fn)] {
        if (alive.expired() || !mounted_) return;
        fn();
    }));
}

QCoro::Task<void> EditorPaneState::load() {
    std::weak_ptr<bool> alive = alive_;
    if (isQuarantined()) {
        Q_EMIT loadedChanged();
        co_return;
    }
    if (!isWysiwyg()) {
        co_await loadSourceText();
        co_return;
    }
    co_await part<EditorPaneBinding>()->tryRestoreDraftPayloadForWys();
    if (alive.expired()) co_return;
}

// ---- The rich editor -----------------------------------------------------------

QQuickItem* EditorPaneState::editorItemAsQuick() const { return item_.data(); }

RichDocEditor* EditorPaneState::editorItem() const { return item_.data(); }

void EditorPaneState::bumpWysReload() {
    ++wysReloadCounter_;
    buildEditorItem();
}

void EditorPaneState::applyStyleParams(RichDocEditorParams& p) const {
    using namespace tessik::detail_editor_pane_state;
    const AppSettings& s = args_.settings;
    p.fontFamily = editorFamily(s);
    p.fontSize = s.editorFontSize;
    p.lineHeight = s.editorLineHeight;
    p.ligature = s.editorLigatures;
    p.fontColorHex = readableFontColorHex(args_.paperColorHex.isEmpty() ? s.editorPaperColorHex : args_.paperColorHex,
                                          s.editorFontColorHex);
    p.textAlign = s.editorTextAlign;
    p.firstLineIndent = s.editorFirstLineIndent;
    p.lined = s.editorLined;
    p.lineColor = s.editorLineColorHex;
    p.lineStyle = s.editorLineStyle;
    p.paperStyle = s.editorPaperStyle;
    p.paperColorHex = args_.paperColorHex.isEmpty() ? s.editorPaperColorHex : args_.paperColorHex;
    p.fixedPageMode = isFixedPageMode();
    // How typing and lists behave: a restyle hands these on too, or a choice
    // made in the settings waits for the note to be opened again.
    p.orderedListStyle = s.orderedListStyle;
    p.listBreakBehavior = s.listBreakBehavior;
    p.smartPunctuation = s.smartPunctuation;
    p.diagramTheme = s.diagramTheme;
    p.latexFavoriteIds = s.latexFavoriteIds;
    p.showFooterStats = s.editorShowFooterStats;
}

void EditorPaneState::buildEditorItem() {
    using namespace tessik::detail_editor_pane_state;
    QPointer<RichDocEditor> old = item_;
    QQuickItem* host = old ? old->parentItem() : nullptr;
    auto* item = new RichDocEditor(host);
    item->setParent(this);
    item->setObjectName(QStringLiteral("paneEditor"));
    if (old) item->setSize(old->size());
    item->setTimerSource(timers_, clock_);

    RichDocEditorParams p;
    p.controller = controller_.get();
    p.noteId = noteId();
    p.noteTitle = title();
    p.noteHasPassword = args_.note && args_.note->meta().hasNp;
    p.ghostTextEnabled = args_.settings.aiGhostTextEnabled;
    p.ragWritingEnabled = args_.settings.aiRagWritingEnabled;
    std::weak_ptr<bool> alive = alive_;
    p.leavesKeyboardToAField = args_.openedByStart;
    if (args_.onNewNoteWithContent) p.onNewNoteWithContent = args_.onNewNoteWithContent;
    p.onLinkClick = [this, alive](const QString& url) {
        if (!alive.expired() && args_.onOpenLink) args_.onOpenLink(url);
    };
    p.onPickNote = args_.onPickNote;
    p.onEnterCanvasMode = args_.onEnterCanvasMode;
    p.onExitCanvasMode = args_.onExitCanvasMode;
    p.getEmbedContent = args_.onGetEmbedContent;
    p.fetchNoteBlocks = args_.onFetchNoteBlocks;
    p.queryNoteContentForPreview = args_.onQueryNoteContentForPreview;
    p.queryNoteTagsForPreview = args_.onQueryNoteTagsForPreview;
    applyStyleParams(p);
    p.documentBottomPadding = args_.bottomInset;
    p.fixedPageMode = isFixedPageMode();
    p.dropCapEnabled = args_.note && args_.note->meta().dropCapEnabled;
    wireEditorCallbacks(p);
    for (EditorPanePart* part : parts_) part->buildingEditor(p);
    item->setParams(std::move(p));
    item->state()->clipboard().setSnackBarHost(args_.snackBarHost);

    item_ = item;
    for (EditorPanePart* part : parts_) part->editorBuilt();
    connectLayoutListeners();
    if (old) {
        old->setParentItem(nullptr);
        old->deleteLater();
    }
    loaded_ = true;
    Q_EMIT editorItemChanged();
    Q_EMIT loadedChanged();
}

void EditorPaneState::focusEditor() {
    if (!isWysiwyg()) {
        sourceMode_->source()->focusField();
        return;
    }
    if (!item_) return;
    // The link dialog holds the keyboard until it closes; it gives it back then.
    if (item_->state() && item_->state()->links().linkDialog()) return;
    item_->surface()->takeKeyboardFocus();
}

QStringList EditorPaneState::paragraphs() const {
    QStringList out;
    const std::optional<QList<docedit::NodePtr>> nodes = controller_->getDocumentNodes();
    if (!nodes) return out;
    for (const docedit::NodePtr& n : *nodes) {
        if (const docedit::TextNode* t = docedit::asText(n)) out << t->text().text();
    }
    return out;
}

void EditorPaneState::setParagraph(int index, const QString& text) {
    using namespace docedit;
    RichDocEditorState* s = item_ ? item_->state() : nullptr;
    if (index < 0 || !s || !s->editor()) return;
    const std::optional<QList<NodePtr>> nodes = controller_->getDocumentNodes();
    if (!nodes) return;
    QList<NodePtr> texts;
    for (const NodePtr& n : *nodes) {
        if (asText(n)) texts << n;
    }
    if (index >= texts.size()) {
        const int at = texts.isEmpty() ? 0 : s->document()->indexOf(texts.last()->id()) + 1;
        auto node = std::make_shared<ParagraphNode>(QUuid::createUuid().toString(QUuid::WithoutBraces), AttributedText(text));
        s->editor()->execute(request<InsertNodeAtIndexRequest>(at, node));
    } else {
        const NodePtr node = texts.at(index);
        const int length = asText(node)->text().length();
        if (length > 0) {
            s->editor()->execute(request<DeleteContentRequest>(
                DocumentRange{DocumentPosition::text(node->id(), 0), DocumentPosition::text(node->id(), length)}));
        }
        if (!text.isEmpty()) s->editor()->execute(request<InsertTextRequest>(DocumentPosition::text(node->id(), 0), text));
    }
    s->drafts().noteUserInput();
}

Json EditorPaneState::blockDocument() const { return part<EditorPaneSaveChain>()->blockDocument(); }

bool EditorPaneState::hasUnsavedEdits() const {
    RichDocEditorState* s = item_ ? item_->state() : nullptr;
    return s && s->drafts().draftDirty();
}

void EditorPaneState::scrollToBlockById(const QString& blockId) {
    scrolledBlockId_ = blockId;
    if (isWysiwyg()) controller_->scrollToBlockById(blockId);
    Q_EMIT scrollRequested(blockId);
}

// ---- Switching notes -----------------------------------------------------------

void EditorPaneState::updateArgs(EditorPaneArgs next) {
    if (!next.key) next.key = args_.key;
    // The view lets go of the old panel before it may be freed.
    const std::shared_ptr<BacklinksPanelController> oldPanel = args_.backlinksPanel;
    const auto panelNews = qScopeGuard([this, &oldPanel] {
        if (args_.backlinksPanel != oldPanel) Q_EMIT backlinksPanelChanged();
    });
    const auto toolbarNews = qScopeGuard([this] {
        part<EditorPaneAi>()->applyToolCallingSetting();
        Q_EMIT settingsApplied();
        Q_EMIT toolbarInputsChanged();
    });
    const std::shared_ptr<NoteEntry> oldNote = args_.note;
    const bool noteChanged = !oldNote || !next.note || !oldNote->sameFile(*next.note);
    const bool wasRich = isWysiwyg();
    const bool modeChanged = args_.settings.previewMode != next.settings.previewMode;

    if (!noteChanged) {
        // A rescan hands a new object: keep what the pane already knew of its header.
        if (oldNote != next.note) EditorPaneBinding::keepKnownMeta(*oldNote, *next.note);
        const bool lookChanged = args_.settings.editorFontSize != next.settings.editorFontSize ||
                                 args_.paperColorHex != next.paperColorHex ||
                                 args_.settings.editorFontColorHex != next.settings.editorFontColorHex;
        const bool paperMoved = args_.paperColorHex != next.paperColorHex ||
                                args_.settings.editorPaperColorHex != next.settings.editorPaperColorHex;
        args_ = std::move(next);
        sourceMode_->applyLook();
        sourceMode_->refreshPreview();
        if (modeChanged) Q_EMIT noteSwitched();
        if (modeChanged) Q_EMIT pageSetupChanged();
        if (paperMoved) Q_EMIT paperChanged();
        part<EditorPaneTitle>()->followTitle();
        Q_EMIT titleChanged();
        if (modeChanged && !wasRich) {
            // The source text is stored before the rich editor reads the note.
            persistSourceNow();
            EditorPaneSaveChain::flushSaveChainOf(noteId());
        }
        if (isWysiwyg() && (modeChanged || lookChanged)) {
            if (modeChanged) {
                afterFrame([this] {
                    auto restore = part<EditorPaneBinding>()->tryRestoreDraftPayloadForWys();
                    Q_UNUSED(restore)
                });
            } else if (item_) {
                // Typography reaches the editor on its next build; the text stays.
                controller_->flushDraftNow(QStringLiteral("dispose_flush"));
            }
        } else if (wasRich && !isWysiwyg()) {
            // The source text starts from the body: it takes the rich edits first.
            part<EditorPaneSaveChain>()->flushWysMarkdownExport(QStringLiteral("switch-mode"));
            controller_->flushDraftNow(QStringLiteral("dispose_flush"));
            // Whatever the rich editor still emits is not the note any more.
            ++editorGeneration_;
            loaded_ = false;
            Q_EMIT loadedChanged();
            auto reading = loadSourceText();
            Q_UNUSED(reading)
        }
        return;
    }

    // Everything of the old note is done before the generation changes.
    for (EditorPanePart* p : parts_) p->takePendingEdits();
    if (!wasRich && oldNote && !oldNote->isMasked()) {
        persistSourceNow();
        if (isPrimaryJsonNote()) EditorPaneSaveChain::flushSaveChainOf(noteId());
    }
    sourceMode_->leaveNote();
    EditorPaneSaveChain& saveChain = *part<EditorPaneSaveChain>();
    EditorPaneHistory& history = *part<EditorPaneHistory>();
    if (wasRich && oldNote && !oldNote->isMasked()) {
        saveChain.flushWysMarkdownExport(QStringLiteral("switch-note"));
        controller_->flushDraftNow(QStringLiteral("dispose_flush"));
        if (isPrimaryJsonNote()) {
            auto flush = tessik::detail_editor_pane_state::flushQuietly(noteId());
            Q_UNUSED(flush)
        }
        history.leavingNote(oldNote->file());
    }
    ++editorGeneration_;
    saveChain.forgetNote();
    part<EditorPaneBinding>()->forgetNote();
    history.forgetNote();

    // A rename typed just before the switch belongs to the old note.
    EditorPaneTitle& titlePart = *part<EditorPaneTitle>();
    const std::optional<QString> pendingRename = titlePart.takePendingRename();
    const QString typedTitle = pendingRename.value_or(QString());
    const EditorPaneArgs oldArgs = args_;
    args_ = std::move(next);
    if (pendingRename && oldNote && !typedTitle.isEmpty() && typedTitle != oldNote->title()) {
        const QString oldTitle = oldNote->title();
        oldNote->setTitle(typedTitle);
        QStringList lines = oldNote->text().split(QLatin1Char('\n'));
        const QString heading = QStringLiteral("# ") + typedTitle;
        static const QRegularExpression headingLine(QStringLiteral("^#\\s"));
        if (lines.first().trimmed().isEmpty()) {
            lines.first() = heading;
        } else if (headingLine.match(lines.first()).hasMatch()) {
            lines.first() = heading;
        } else {
            lines.prepend(heading);
        }
        oldNote->setBody(lines.join(QLatin1Char('\n')), clock_->nowMs());
        if (oldArgs.onTitleChanged) {
            auto renamed = oldArgs.onTitleChanged(oldTitle, typedTitle);
            Q_UNUSED(renamed)
        }
        if (oldArgs.onContentChanged) afterFrame(oldArgs.onContentChanged);
    }

    part<EditorPaneBinding>()->checkStoredDocument();
    findQuarantine();

    // The old editor goes with its own controller: drafts it still emits
    // carry the old generation and change nothing.
    if (item_) {
        RichDocEditor* old = item_.data();
        controller_->setParent(old);
        (void)controller_.release();
        old->setParentItem(nullptr);
        old->deleteLater();
        item_ = nullptr;
    } else {
        controller_.reset();
    }
    controller_ = std::make_unique<WysController>();
    loaded_ = false;

    titlePart.resetForNote();
    EditorPaneOutline& outline = *part<EditorPaneOutline>();
    outline.forgetNote();

    Q_EMIT editorItemChanged();
    Q_EMIT loadedChanged();
    Q_EMIT noteSwitched();
    Q_EMIT pageSetupChanged();
    Q_EMIT paperChanged();
    Q_EMIT titleChanged();
    Q_EMIT titlePart.titleTextChanged();
    Q_EMIT outline.outlineChanged();
    Q_EMIT part<EditorPaneNoteLock>()->noteLockChanged();
    sourceMode_->applyLook();
    afterFrame([this] {
        if (!isWysiwyg()) {
            auto reading = loadSourceText();
            Q_UNUSED(reading)
            return;
        }
        auto restore = part<EditorPaneBinding>()->tryRestoreDraftPayloadForWys();
        Q_UNUSED(restore)
    });
}
