// The pane's side of its AI chat: the callbacks through which the chat reads
// and changes the open note, tool calling over the provider's tool format,
// the hand-over of the floating chat at a tab switch, the toolbar's AI menu
// and the quiet tag recommendation after a note opens.
#include "widgets/editor_pane/editor_pane_state.h"

#include "core/actions/action_registry.h"
#include "core/actions/action_sets.h"
#include "core/ai/agent/adapters/tool_calling_adapter.h"
#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_decorations.h"
#include "widgets/editor_pane/snack_bar_host.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_overlay.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/editor_pane/editor_pane_title.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace tessik::detail_editor_pane_ai {

// The menu entries whose views exist in this build; the organizer is
// offered where the page opens it.
bool entryBuilt(const QString& id) { return id != u"knowledgeOrganizer"; }

QCoro::Task<std::optional<bool>> readyCanvasAnswer(std::optional<bool> drawn) { co_return drawn; }

bool hasProvider() { return AiService::instance().provider() != nullptr; }

QString switchMessage(const QString& title, bool zh) {
    if (title.isEmpty()) {
        return zh ? QStringLiteral("（系统提示：用户已切换到另一篇笔记，后续操作请针对当前笔记。）")
                  : QStringLiteral("(System note: the user switched to a different note. Direct subsequent actions at the "
                                   "current note.)");
    }
    return zh ? QStringLiteral("（系统提示：用户已切换到笔记「") + title + QStringLiteral("」，后续操作请针对当前笔记。）")
              : QStringLiteral("(System note: the user switched to note \"") + title +
                    QStringLiteral("\". Direct subsequent actions at the current note.)");
}

}  // namespace tessik::detail_editor_pane_ai

using namespace tessik::detail_editor_pane_ai;

AppSettings EditorPaneState::withAppSettings(const std::function<void(AppSettings&)>& change) const {
    // The application's settings, never the pane's: those carry the note's
    // resolved style, which must not become the global one.
    AppSettings next = args_.appSettings;
    change(next);
    return next;
}

void EditorPaneState::saveAppSettingsWith(const std::function<void(AppSettings&)>& change) {
    QCoro::connect(handleSettingsChanged(withAppSettings(change)), this, [] {});
}

void EditorPaneState::setupAiChatCallbacks() {
    aiChat_ = new AiChatController(this);
    AiChatController& c = *aiChat_;
    c.getNoteContent = [this] { return currentContent(); };
    c.getSelectedText = [this] { return isWysiwyg() && controller_ ? controller_->getSelectedTextMultiNode() : QString(); };
    c.getNoteTitle = [this] { return title(); };
    c.getNoteId = [this] { return noteId(); };
    c.buildReminderContextForAi = args_.buildReminderContextForAi;
    c.aiCreateReminder = args_.aiCreateReminder;
    c.showNotice = [this](const QString& text, int ms) {
        if (args_.snackBarHost) args_.snackBarHost->showSnackBar(text, std::chrono::milliseconds(ms));
        else if (args_.showSnack) args_.showSnack(text);
    };
    c.getVaultPath = [this] {
        if (!args_.note) return QString();
        return QFileInfo(QFileInfo(args_.note->file()).absolutePath()).absolutePath();
    };
    c.insertAtCursor = [this](const QString& text) {
        if (isWysiwyg() && controller_) controller_->insertMarkdownAtCursor(text);
    };
    c.replaceSelection = c.insertAtCursor;
    // An answer as a new note: the page makes and opens it where it makes all notes.
    if (args_.onNewNoteWithContent) c.createNoteWithContent = args_.onNewNoteWithContent;
    c.setNoteTags = [this](const QStringList& tags) { handleTagsChangedFromProperties(tags); };
    c.setNoteTitle = [this](const QString& t) { part<EditorPaneTitle>()->handleTitleChangedFromProperties(t); };
    c.applyTitle = c.setNoteTitle;
    // An action stored a note's decorations: the page puts them into its
    // note list and the pane showing the note; without a page, this pane
    // shows its own note's.
    c.applyDecorations = [this](const QString& id, const QList<Decoration>& list) {
        if (args_.onApplyDecorationsExternally) {
            args_.onApplyDecorationsExternally(id, list);
            return;
        }
        if (id == noteId()) part<EditorPaneDecorations>()->applyExternalDecorations(list);
    };
    c.getNoteIndex = [this] {
        QHash<QString, std::shared_ptr<NoteEntry>> index;
        if (args_.allNotes) {
            for (const std::shared_ptr<NoteEntry>& n : args_.allNotes()) {
                if (n) index.insert(n->id(), n);
            }
        }
        return index;
    };
    c.hasSelection = [this] { return isWysiwyg() && controller_ && controller_->hasSelection(); };
    c.getTranslateTargetLang = [this] {
        const QString lang = args_.settings.aiTranslateTargetLang;
        return lang.isEmpty() ? QStringLiteral("en") : lang;
    };
    c.onTranslateLanguageChanged = [this](const QString& lang) {
        saveAppSettingsWith([&](AppSettings& s) { s.aiTranslateTargetLang = lang; });
    };
    c.getAiLanguageCode = [this] { return effectiveAiLanguageCode(&args_.settings); };
    c.adoptToCurrentNote = [this](const QString& answer, const QString& former) { adoptAiAnswer(answer, former); };
    c.getImageResources = [this] { return aiImageResources(); };
    c.openNote = [this](const QString& id) {
        if (!args_.allNotes || !args_.onOpenNote) return;
        for (const std::shared_ptr<NoteEntry>& n : args_.allNotes()) {
            if (n && n->id() == id) {
                args_.onOpenNote(n);
                return;
            }
        }
    };
    c.saveDocument = [this] {
        triggerSettingsSave();
        if (args_.onContentChanged) args_.onContentChanged();
    };
    c.getCanvasLabels = [this]() -> std::optional<QStringList> {
        if (!isWysiwyg() || !controller_) return QStringList();
        return controller_->getCanvasLabels();
    };
    // The assistant's whiteboard goes into the open editor's canvas.
    c.insertCanvas = [this](Json canvas) {
        std::optional<bool> drawn;
        if (isWysiwyg() && controller_) {
            drawn = controller_->addAiCanvasData(QJsonDocument::fromJson(json::dump(canvas)).object().toVariantMap());
        }
        return readyCanvasAnswer(drawn);
    };
    c.appendContentToNote = args_.onAppendContentToNote;
    // Related by the notes' embeddings, as the links tab finds them.
    c.findRelatedNotes = [this]() -> QCoro::Task<QList<QPair<QString, double>>> {
        QList<QPair<QString, double>> out;
        auto finding = EmbeddingService::instance().findRelated(noteId());
        for (const EmbeddingHit& hit : co_await std::move(finding)) out.push_back({hit.noteId, hit.similarity});
        co_return out;
    };
    c.getNoteTags = [this] { return args_.note ? args_.note->tags() : QStringList(); };
    c.addTagToNote = [this](const QString& tag) { addTagFromChat(tag); };
    c.rejectTagSuggestion = [this](const QString& tag) { TagServiceV2::instance().rejectSuggestion(noteId(), tag); };

    // Each value is set before its save callback exists: the setup saves nothing.
    const AppSettings& s = args_.settings;
    c.setRagTopK(int(s.aiRagTopK));
    c.maxToolRounds = int(s.aiMaxToolRounds);
    c.contextCharLimit = int(s.aiContextCharLimit);
    c.onRagTopKChanged = [this](int k) { saveAppSettingsWith([k](AppSettings& a) { a.aiRagTopK = k; }); };
    c.setActionsExpanded(s.aiChatActionsExpanded);
    c.onActionsExpandedChanged = [this](bool v) {
        saveAppSettingsWith([v](AppSettings& a) { a.aiChatActionsExpanded = v; });
    };
    c.setHistoryRailWidth(s.aiChatHistoryRailW > 0 ? s.aiChatHistoryRailW : 240);
    c.onHistoryRailWidthChanged = [this](double w) {
        saveAppSettingsWith([w](AppSettings& a) { a.aiChatHistoryRailW = w; });
    };

    c.isGhostTextEnabled = [this] { return args_.settings.aiGhostTextEnabled; };
    c.isRagWritingEnabled = [this] { return args_.settings.aiRagWritingEnabled; };
    c.isTagAssistantEnabled = [this] { return args_.settings.tagAssistantEnabled; };
    for (auto [field, id] : {std::pair{&AiChatController::toggleGhostText, "toggleGhostText"},
                             std::pair{&AiChatController::toggleRag, "toggleRag"},
                             std::pair{&AiChatController::toggleTagAssistant, "toggleTagAssistant"}}) {
        c.*field = [this, id = QString::fromLatin1(id)] {
            onAiPopoverSelected(id);
            aiChat_->notifyListeners();
        };
    }

    // The overlay outlives every pane: its callbacks hold this one weakly.
    AiChatOverlayManager& overlay = AiChatOverlayManager::instance();
    QPointer<EditorPaneState> self = this;
    auto mountedSelf = [self] { return self && self->mounted_ ? self.data() : nullptr; };
    overlay.getPanelPosition = [self] {
        return self ? QPointF(self->args_.settings.aiChatPanelX, self->args_.settings.aiChatPanelY) : QPointF(-1, -1);
    };
    overlay.onPanelMoved = [mountedSelf](QPointF p) {
        if (EditorPaneState* pane = mountedSelf()) {
            pane->saveAppSettingsWith([p](AppSettings& a) {
                a.aiChatPanelX = p.x();
                a.aiChatPanelY = p.y();
            });
        }
    };
    overlay.getPanelSize = [self] {
        return self ? QSizeF(self->args_.settings.aiChatPanelW, self->args_.settings.aiChatPanelH) : QSizeF(-1, -1);
    };
    overlay.onPanelResized = [mountedSelf](QSizeF size) {
        if (EditorPaneState* pane = mountedSelf()) {
            pane->saveAppSettingsWith([size](AppSettings& a) {
                a.aiChatPanelW = size.width();
                a.aiChatPanelH = size.height();
            });
        }
    };
    overlay.openAiChatPanel = [self] {
        if (self) self->openAiChatPanel();
    };
    overlay.disableCapsule = [mountedSelf] {
        EditorPaneState* pane = mountedSelf();
        if (!pane) return;
        pane->saveAppSettingsWith([](AppSettings& a) { a.aiCapsuleEnabled = false; });
        AiChatOverlayManager::instance().capsuleEnabled = false;
        AiChatOverlayManager::instance().hide();
    };
    overlay.capsuleEnabled = s.aiCapsuleEnabled;
    registerOperation(PaneOperation::openAiChatPanel, [this] { openAiChatPanel(); }, [this] { return aiMenuShown(); });
    // The rich editor's AI dialogs, through its handle.
    auto rich = [this] { return isWysiwyg() && controller_ && aiMenuShown(); };
    registerOperation(PaneOperation::showAiTranslateDialog, [this, rich] { if (rich()) controller_->showAiTranslateDialog(); }, rich);
    registerOperation(PaneOperation::showAiCustomInstructionDialog,
                      [this, rich] { if (rich()) controller_->showAiCustomInstructionDialog(); }, rich);
    registerOperation(PaneOperation::showAiTemplateDialog, [this, rich] { if (rich()) controller_->showAiTemplateDialog(); }, rich);
    registerOperation(PaneOperation::showAiPopover, [this] { showAiPopover(); });
    overlay.hasProvider = [] { return hasProvider(); };

    if (toolCallingAllowed()) initToolCalling();
    // A provider configured later lets the toolbar show its AI button.
    aiProvidersListener_ = AiService::instance().onProvidersChanged([this] {
        applyToolCallingSetting();
        Q_EMIT toolbarInputsChanged();
    });
}

bool EditorPaneState::toolCallingAllowed() const { return args_.settings.aiToolCallingEnabled && hasProvider(); }

void EditorPaneState::initToolCalling() {
    auto registry = std::make_shared<ActionRegistry>();
    registerChatActions(*registry);
    AiProvider* provider = AiService::instance().provider();
    aiChat_->initToolCalling(toolAdapterForProvider(provider ? provider->id() : QString()), std::move(registry));
    aiChat_->toolCallingEnabled = true;
}

void EditorPaneState::applyToolCallingSetting() {
    if (!aiChat_ || !mounted_) return;
    if (toolCallingAllowed()) {
        if (!aiChat_->toolCallingEnabled) initToolCalling();
    } else {
        // The executor stays for when it is allowed again.
        aiChat_->toolCallingEnabled = false;
    }
}

void EditorPaneState::syncAiChatToOverlay() {
    AiChatOverlayManager& overlay = AiChatOverlayManager::instance();
    if (!overlay.isShowing() || !aiChat_) return;
    AiChatController* previous = overlay.controller();
    overlay.updateController(aiChat_);
    overlay.updateColors(QVcolorFromHex(args_.settings.editorFontColorHex), QVcolorFromHex(args_.settings.editorPaperColorHex));
    if (previous && previous != aiChat_ && aiChat_->chips().isEmpty()) {
        // A conversation that followed the current note goes on following it.
        for (const ContextChip& chip : previous->chips()) {
            if (chip.type == ContextChipType::currentNote) aiChat_->toggleChip(ContextChipType::currentNote);
        }
    }
    aiChat_->refreshCurrentNoteChip();
    if (aiChat_->messages().isEmpty()) return;
    const bool zh = aiChat_->getAiLanguageCode && aiChat_->getAiLanguageCode() == u"zh";
    aiChat_->messages() << ChatMessage(switchMessage(title(), zh),
                                       QStringLiteral("sys_switch_%1").arg(clock_->nowMs()), ChatMessageRole::system);
    aiChat_->notifyListeners();
}

void EditorPaneState::openAiChatPanel() {
    if (!aiChat_) return;
    // A new chat starts with the open note as its context.
    if (aiChat_->chips().isEmpty()) aiChat_->toggleChip(ContextChipType::currentNote);
    AiChatOverlayManager::instance().toggle(aiChat_, QVcolorFromHex(args_.settings.editorFontColorHex),
                                            QVcolorFromHex(args_.settings.editorPaperColorHex));
}

void EditorPaneState::onAiPopoverSelected(const QString& id) {
    if (id == u"toggleGhostText") {
        const bool on = !args_.appSettings.aiGhostTextEnabled;
        saveAppSettingsWith([on](AppSettings& a) { a.aiGhostTextEnabled = on; });
    } else if (id == u"toggleRag") {
        const bool on = !args_.appSettings.aiRagWritingEnabled;
        saveAppSettingsWith([on](AppSettings& a) { a.aiRagWritingEnabled = on; });
    } else if (id == u"toggleTagAssistant") {
        const bool on = !args_.appSettings.tagAssistantEnabled;
        saveAppSettingsWith([on](AppSettings& a) { a.tagAssistantEnabled = on; });
    } else if (id == u"openAiChat") {
        openAiChatPanel();
    } else if (id == u"knowledgeOrganizer") {
        if (args_.onShowKnowledgeOrganizer) args_.onShowKnowledgeOrganizer();
    } else if (isWysiwyg() && controller_) {
        controller_->runAiMenuAction(id);
    }
}

void EditorPaneState::showAiPopover() {
    // Without the menu (no provider, a locked note) the chat opens instead.
    if (aiMenuShown()) Q_EMIT aiPopoverRequested();
    else openAiChatPanel();
}

void EditorPaneState::launchAiWriting(AiWritingAction action) {
    if (isWysiwyg() && controller_) controller_->launchAiWriting(action);
}

void EditorPaneState::launchAiExtraction(const QString& kind) {
    if (isWysiwyg() && controller_) controller_->launchAiExtraction(kind);
}

bool EditorPaneState::aiMenuShown() const {
    return hasProvider() && args_.note && !args_.note->meta().hasNp;
}

bool EditorPaneState::aiMenuTinted() const {
    const AppSettings& s = args_.settings;
    return s.aiGhostTextEnabled || s.aiRagWritingEnabled || s.tagAssistantEnabled;
}

QList<AiMenuEntry> EditorPaneState::aiMenuEntries() const {
    const AppSettings& s = args_.settings;
    const bool selection = isWysiwyg() && controller_ && controller_->hasSelection();
    QList<AiMenuEntry> out;
    for (const AiMenuEntry& e :
         buildAiFrostedMenuEntries(s.aiGhostTextEnabled, selection, s.aiRagWritingEnabled, s.tagAssistantEnabled)) {
        if (e.divider) {
            if (!out.isEmpty() && !out.last().divider) out << e;
        } else if (entryBuilt(e.id) || (e.id == u"knowledgeOrganizer" && args_.onShowKnowledgeOrganizer)) {
            out << e;
        }
    }
    while (!out.isEmpty() && out.last().divider) out.removeLast();
    return out;
}

void EditorPaneState::adoptAiAnswer(const QString& answer, const QString& former) {
    if (!isWysiwyg() || !controller_) return;
    QString body = answer;
    static const QRegularExpression heading(QStringLiteral("^#\\s+(.+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = heading.match(body);
    if (m.hasMatch() && !m.captured(1).trimmed().isEmpty()) {
        const QString newTitle = m.captured(1).trimmed();
        body = body.left(m.capturedStart()) + body.mid(m.capturedEnd());
        static const QRegularExpression leadingBreaks(QStringLiteral("^\\n+"));
        body.remove(leadingBreaks);
        part<EditorPaneTitle>()->handleTitleChangedFromProperties(newTitle);
    }
    if (!former.trimmed().isEmpty()) {
        const QString label = bilingual(QStringLiteral("📄 Original note content (click to expand)"),
                                        QStringLiteral("📄 原始笔记内容（点击展开）"));
        body += QStringLiteral("\n\n<details>\n<summary>") + label + QStringLiteral("</summary>\n\n") + former +
                QStringLiteral("\n\n</details>\n");
    }
    controller_->replaceAllMarkdown(body);
}

QCoro::Task<QStringList> EditorPaneState::aiImageResources() {
    QStringList out;
    if (!isWysiwyg() || !controller_ || !args_.onLoadAttachment) co_return out;
    std::weak_ptr<bool> alive = alive_;
    const QList<QPair<QString, QString>> images = controller_->getImageResources().mid(0, 3);
    const std::function<QCoro::Task<QByteArray>(QString)> load = args_.onLoadAttachment;
    for (const auto& [mime, resourceId] : images) {
        QByteArray bytes;
        try {
            bytes = co_await load(resourceId);
        } catch (...) {
            bytes.clear();
        }
        if (alive.expired()) co_return QStringList();
        // A picture that cannot be read is left out.
        if (bytes.isEmpty()) continue;
        out << QStringLiteral("data:") + mime + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
    }
    co_return out;
}

void EditorPaneState::addTagFromChat(const QString& tag) {
    if (!args_.note || tag.isEmpty() || args_.note->tags().contains(tag)) return;
    if (ensureTagInGraph(tag, clock_->nowMs(), this)) QCoro::connect(TagServiceV2::instance().saveStyles(), this, [] {});
    handleTagsChangedFromProperties(args_.note->tags() + QStringList{tag});
}

void EditorPaneState::startAiBackgroundRecommendTimer() {
    std::weak_ptr<bool> alive = alive_;
    aiRecommendTimer_ = timers_->startSingleShot(kAiRecommendDelay, [this, alive] {
        if (alive.expired() || !mounted_) return;
        QCoro::connect(runAiBackgroundRecommendations(), this, [] {});
    });
}

QCoro::Task<void> EditorPaneState::runAiBackgroundRecommendations() {
    const std::shared_ptr<NoteEntry> note = args_.note;
    if (!hasProvider() || !note) co_return;
    // A note behind its own password, or not unlocked, never leaves the machine unasked.
    if (note->isMasked() || note->meta().hasNp) co_return;
    const QString content = currentContent();
    // The export's trailing line break is not text.
    if (content.trimmed().size() < 30) co_return;
    std::weak_ptr<bool> alive = alive_;
    try {
        auto asking = TagServiceV2::instance().getRecommendations(content, note->tags(), noteId(), title(), true);
        co_await std::move(asking);
    } catch (...) {
        // Quiet work: a failure changes nothing.
        co_return;
    }
    if (alive.expired() || !mounted_ || args_.note != note) co_return;
    rebuildHeader();
}
