#include "widgets/editor_pane/editor_pane_ai.h"

#include "core/app_settings/app_settings.h"
#include "widgets/editor_pane/editor_pane_context.h"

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
#include "widgets/editor_pane/tag_assistant.h"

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

EditorPaneAi::EditorPaneAi(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("ai")) {
    setupAiChatCallbacks();
}

EditorPaneAi::~EditorPaneAi() = default;

void EditorPaneAi::saveAppSettingsWith(const std::function<void(AppSettings&)>& change) {
    // The application's settings, never the pane's: those carry the note's
    // resolved style, which must not become the global one.
    AppSettings next = pane().args().appSettings;
    change(next);
    QCoro::connect(pane().handleSettingsChanged(std::move(next)), this, [] {});
}

void EditorPaneAi::setupAiChatCallbacks() {
    aiChat_ = new AiChatController(this);
    AiChatController& c = *aiChat_;
    c.getNoteContent = [this] { return pane().currentContent(); };
    c.getSelectedText = [this] { return pane().isWysiwyg() && pane().controller() ? pane().controller()->getSelectedTextMultiNode() : QString(); };
    c.getNoteTitle = [this] { return pane().title(); };
    c.getNoteId = [this] { return pane().noteId(); };
    c.buildReminderContextForAi = pane().args().buildReminderContextForAi;
    c.aiCreateReminder = pane().args().aiCreateReminder;
    c.showNotice = [this](const QString& text, int ms) {
        if (pane().args().snackBarHost) pane().args().snackBarHost->showSnackBar(text, std::chrono::milliseconds(ms));
        else if (pane().args().showSnack) pane().args().showSnack(text);
    };
    c.getVaultPath = [this] {
        if (!pane().args().note) return QString();
        return QFileInfo(QFileInfo(pane().args().note->file()).absolutePath()).absolutePath();
    };
    c.insertAtCursor = [this](const QString& text) {
        if (pane().isWysiwyg() && pane().controller()) pane().controller()->insertMarkdownAtCursor(text);
    };
    c.replaceSelection = c.insertAtCursor;
    // An answer as a new note: the page makes and opens it where it makes all notes.
    if (pane().args().onNewNoteWithContent) c.createNoteWithContent = pane().args().onNewNoteWithContent;
    c.setNoteTags = [this](const QStringList& tags) { pane().setNoteTags(tags); };
    c.setNoteTitle = [this](const QString& t) { pane().part<EditorPaneTitle>()->handleTitleChangedFromProperties(t); };
    c.applyTitle = c.setNoteTitle;
    // An action stored a note's decorations: the page puts them into its
    // note list and the pane showing the note; without a page, this pane
    // shows its own note's.
    c.applyDecorations = [this](const QString& id, const QList<Decoration>& list) {
        if (pane().args().onApplyDecorationsExternally) {
            pane().args().onApplyDecorationsExternally(id, list);
            return;
        }
        if (id == pane().noteId()) pane().part<EditorPaneDecorations>()->applyExternalDecorations(list);
    };
    c.getNoteIndex = [this] {
        QHash<QString, std::shared_ptr<NoteEntry>> index;
        if (pane().args().allNotes) {
            for (const std::shared_ptr<NoteEntry>& n : pane().args().allNotes()) {
                if (n) index.insert(n->id(), n);
            }
        }
        return index;
    };
    c.hasSelection = [this] { return pane().isWysiwyg() && pane().controller() && pane().controller()->hasSelection(); };
    c.getTranslateTargetLang = [this] {
        const QString lang = pane().args().settings.aiTranslateTargetLang;
        return lang.isEmpty() ? QStringLiteral("en") : lang;
    };
    c.onTranslateLanguageChanged = [this](const QString& lang) {
        saveAppSettingsWith([&](AppSettings& s) { s.aiTranslateTargetLang = lang; });
    };
    c.getAiLanguageCode = [this] { return effectiveAiLanguageCode(&pane().args().settings); };
    c.adoptToCurrentNote = [this](const QString& answer, const QString& former) { adoptAiAnswer(answer, former); };
    c.getImageResources = [this] { return aiImageResources(); };
    c.openNote = [this](const QString& id) {
        if (!pane().args().allNotes || !pane().args().onOpenNote) return;
        for (const std::shared_ptr<NoteEntry>& n : pane().args().allNotes()) {
            if (n && n->id() == id) {
                pane().args().onOpenNote(n);
                return;
            }
        }
    };
    c.saveDocument = [this] {
        pane().saveMetaDebounced();
        if (pane().args().onContentChanged) pane().args().onContentChanged();
    };
    c.getCanvasLabels = [this]() -> std::optional<QStringList> {
        if (!pane().isWysiwyg() || !pane().controller()) return QStringList();
        return pane().controller()->getCanvasLabels();
    };
    // The assistant's whiteboard goes into the open editor's canvas.
    c.insertCanvas = [this](Json canvas) {
        std::optional<bool> drawn;
        if (pane().isWysiwyg() && pane().controller()) {
            drawn = pane().controller()->addAiCanvasData(QJsonDocument::fromJson(json::dump(canvas)).object().toVariantMap());
        }
        return readyCanvasAnswer(drawn);
    };
    c.appendContentToNote = pane().args().onAppendContentToNote;
    // Related by the notes' embeddings, as the links tab finds them.
    c.findRelatedNotes = [this]() -> QCoro::Task<QList<QPair<QString, double>>> {
        QList<QPair<QString, double>> out;
        auto finding = EmbeddingService::instance().findRelated(pane().noteId());
        for (const EmbeddingHit& hit : co_await std::move(finding)) out.push_back({hit.noteId, hit.similarity});
        co_return out;
    };
    c.getNoteTags = [this] { return pane().args().note ? pane().args().note->tags() : QStringList(); };
    c.addTagToNote = [this](const QString& tag) { addTagFromChat(tag); };
    c.rejectTagSuggestion = [this](const QString& tag) { TagServiceV2::instance().rejectSuggestion(pane().noteId(), tag); };

    // Each value is set before its save callback exists: the setup saves nothing.
    const AppSettings& s = pane().args().settings;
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

    c.isGhostTextEnabled = [this] { return pane().args().settings.aiGhostTextEnabled; };
    c.isRagWritingEnabled = [this] { return pane().args().settings.aiRagWritingEnabled; };
    c.isTagAssistantEnabled = [this] { return pane().args().settings.tagAssistantEnabled; };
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
    QPointer<EditorPaneAi> self = this;
    auto mountedSelf = [self] { return self && !self->gone_ && self->pane().isMounted() ? self.data() : nullptr; };
    overlay.getPanelPosition = [self] {
        return self && !self->gone_ ? QPointF(self->pane().args().settings.aiChatPanelX, self->pane().args().settings.aiChatPanelY) : QPointF(-1, -1);
    };
    overlay.onPanelMoved = [mountedSelf](QPointF p) {
        if (EditorPaneAi* ai = mountedSelf()) {
            ai->saveAppSettingsWith([p](AppSettings& a) {
                a.aiChatPanelX = p.x();
                a.aiChatPanelY = p.y();
            });
        }
    };
    overlay.getPanelSize = [self] {
        return self && !self->gone_ ? QSizeF(self->pane().args().settings.aiChatPanelW, self->pane().args().settings.aiChatPanelH) : QSizeF(-1, -1);
    };
    overlay.onPanelResized = [mountedSelf](QSizeF size) {
        if (EditorPaneAi* ai = mountedSelf()) {
            ai->saveAppSettingsWith([size](AppSettings& a) {
                a.aiChatPanelW = size.width();
                a.aiChatPanelH = size.height();
            });
        }
    };
    overlay.openAiChatPanel = [self] {
        if (self && !self->gone_) self->openAiChatPanel();
    };
    overlay.disableCapsule = [mountedSelf] {
        EditorPaneAi* ai = mountedSelf();
        if (!ai) return;
        ai->saveAppSettingsWith([](AppSettings& a) { a.aiCapsuleEnabled = false; });
        AiChatOverlayManager::instance().capsuleEnabled = false;
        AiChatOverlayManager::instance().hide();
    };
    overlay.capsuleEnabled = s.aiCapsuleEnabled;
    pane().registerOperation(PaneOperation::openAiChatPanel, [this] { openAiChatPanel(); }, [this] { return aiMenuShown(); });
    // The rich editor's AI dialogs, through its handle.
    auto rich = [this] { return pane().isWysiwyg() && pane().controller() && aiMenuShown(); };
    pane().registerOperation(PaneOperation::showAiTranslateDialog, [this, rich] { if (rich()) pane().controller()->showAiTranslateDialog(); }, rich);
    pane().registerOperation(PaneOperation::showAiCustomInstructionDialog,
                      [this, rich] { if (rich()) pane().controller()->showAiCustomInstructionDialog(); }, rich);
    pane().registerOperation(PaneOperation::showAiTemplateDialog, [this, rich] { if (rich()) pane().controller()->showAiTemplateDialog(); }, rich);
    pane().registerOperation(PaneOperation::showAiPopover, [this] { showAiPopover(); });
    overlay.hasProvider = [] { return hasProvider(); };

    if (toolCallingAllowed()) initToolCalling();
    // A provider configured later lets the toolbar show its AI button.
    aiProvidersListener_ = AiService::instance().onProvidersChanged([this] {
        applyToolCallingSetting();
        Q_EMIT pane().toolbarInputsChanged();
    });
}

void EditorPaneAi::paneBuilt() {
    // The quiet recommendation starts 5 s after each note shows.
    pane().afterFrame([this] { startAiBackgroundRecommendTimer(); });
    connect(&pane(), &EditorPaneContext::noteSwitched, this, [this] {
        aiRecommendTimer_.reset();
        pane().afterFrame([this] { startAiBackgroundRecommendTimer(); });
    });
}

void EditorPaneAi::unmounted() {
    gone_ = true;
    AiService::instance().removeListener(aiProvidersListener_);
    // The chat's last save reads the note through the pane: before it goes.
    if (aiChat_) aiChat_->dispose();
}

void EditorPaneAi::settingsAdopted() {
    applyToolCallingSetting();
    AiChatOverlayManager& overlay = AiChatOverlayManager::instance();
    if (overlay.isShowing() && overlay.controller() == aiChat_) {
        const AppSettings& s = pane().args().settings;
        overlay.updateColors(QVcolorFromHex(s.editorFontColorHex), QVcolorFromHex(s.editorPaperColorHex));
    }
}

bool EditorPaneAi::toolCallingAllowed() const { return pane().args().settings.aiToolCallingEnabled && hasProvider(); }

void EditorPaneAi::initToolCalling() {
    auto registry = std::make_shared<ActionRegistry>();
    registerChatActions(*registry);
    AiProvider* provider = AiService::instance().provider();
    aiChat_->initToolCalling(toolAdapterForProvider(provider ? provider->id() : QString()), std::move(registry));
    aiChat_->toolCallingEnabled = true;
}

void EditorPaneAi::applyToolCallingSetting() {
    if (!aiChat_ || !pane().isMounted()) return;
    if (toolCallingAllowed()) {
        if (!aiChat_->toolCallingEnabled) initToolCalling();
    } else {
        // The executor stays for when it is allowed again.
        aiChat_->toolCallingEnabled = false;
    }
}

void EditorPaneAi::syncAiChatToOverlay() {
    AiChatOverlayManager& overlay = AiChatOverlayManager::instance();
    if (!overlay.isShowing() || !aiChat_) return;
    AiChatController* previous = overlay.controller();
    overlay.updateController(aiChat_);
    overlay.updateColors(QVcolorFromHex(pane().args().settings.editorFontColorHex), QVcolorFromHex(pane().args().settings.editorPaperColorHex));
    if (previous && previous != aiChat_ && aiChat_->chips().isEmpty()) {
        // A conversation that followed the current note goes on following it.
        for (const ContextChip& chip : previous->chips()) {
            if (chip.type == ContextChipType::currentNote) aiChat_->toggleChip(ContextChipType::currentNote);
        }
    }
    aiChat_->refreshCurrentNoteChip();
    if (aiChat_->messages().isEmpty()) return;
    const bool zh = aiChat_->getAiLanguageCode && aiChat_->getAiLanguageCode() == u"zh";
    aiChat_->messages() << ChatMessage(switchMessage(pane().title(), zh),
                                       QStringLiteral("sys_switch_%1").arg(pane().clock()->nowMs()), ChatMessageRole::system);
    aiChat_->notifyListeners();
}

void EditorPaneAi::openAiChatPanel() {
    if (!aiChat_) return;
    // A new chat starts with the open note as its context.
    if (aiChat_->chips().isEmpty()) aiChat_->toggleChip(ContextChipType::currentNote);
    AiChatOverlayManager::instance().toggle(aiChat_, QVcolorFromHex(pane().args().settings.editorFontColorHex),
                                            QVcolorFromHex(pane().args().settings.editorPaperColorHex));
}

void EditorPaneAi::onAiPopoverSelected(const QString& id) {
    if (id == u"toggleGhostText") {
        const bool on = !pane().args().appSettings.aiGhostTextEnabled;
        saveAppSettingsWith([on](AppSettings& a) { a.aiGhostTextEnabled = on; });
    } else if (id == u"toggleRag") {
        const bool on = !pane().args().appSettings.aiRagWritingEnabled;
        saveAppSettingsWith([on](AppSettings& a) { a.aiRagWritingEnabled = on; });
    } else if (id == u"toggleTagAssistant") {
        const bool on = !pane().args().appSettings.tagAssistantEnabled;
        saveAppSettingsWith([on](AppSettings& a) { a.tagAssistantEnabled = on; });
    } else if (id == u"openAiChat") {
        openAiChatPanel();
    } else if (id == u"knowledgeOrganizer") {
        if (pane().args().onShowKnowledgeOrganizer) pane().args().onShowKnowledgeOrganizer();
    } else if (pane().isWysiwyg() && pane().controller()) {
        pane().controller()->runAiMenuAction(id);
    }
}

void EditorPaneAi::showAiPopover() {
    // Without the menu (no provider, a locked note) the chat opens instead.
    if (aiMenuShown()) Q_EMIT aiPopoverRequested();
    else openAiChatPanel();
}

bool EditorPaneAi::aiMenuShown() const {
    return hasProvider() && pane().args().note && !pane().args().note->meta().hasNp;
}

bool EditorPaneAi::aiMenuTinted() const {
    const AppSettings& s = pane().args().settings;
    return s.aiGhostTextEnabled || s.aiRagWritingEnabled || s.tagAssistantEnabled;
}

QList<AiMenuEntry> EditorPaneAi::aiMenuEntries() const {
    const AppSettings& s = pane().args().settings;
    const bool selection = pane().isWysiwyg() && pane().controller() && pane().controller()->hasSelection();
    QList<AiMenuEntry> out;
    for (const AiMenuEntry& e :
         buildAiFrostedMenuEntries(s.aiGhostTextEnabled, selection, s.aiRagWritingEnabled, s.tagAssistantEnabled)) {
        if (e.divider) {
            if (!out.isEmpty() && !out.last().divider) out << e;
        } else if (entryBuilt(e.id) || (e.id == u"knowledgeOrganizer" && pane().args().onShowKnowledgeOrganizer)) {
            out << e;
        }
    }
    while (!out.isEmpty() && out.last().divider) out.removeLast();
    return out;
}

void EditorPaneAi::adoptAiAnswer(const QString& answer, const QString& former) {
    if (!pane().isWysiwyg() || !pane().controller()) return;
    QString body = answer;
    static const QRegularExpression heading(QStringLiteral("^#\\s+(.+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = heading.match(body);
    if (m.hasMatch() && !m.captured(1).trimmed().isEmpty()) {
        const QString newTitle = m.captured(1).trimmed();
        body = body.left(m.capturedStart()) + body.mid(m.capturedEnd());
        static const QRegularExpression leadingBreaks(QStringLiteral("^\\n+"));
        body.remove(leadingBreaks);
        pane().part<EditorPaneTitle>()->handleTitleChangedFromProperties(newTitle);
    }
    if (!former.trimmed().isEmpty()) {
        const QString label = bilingual(QStringLiteral("📄 Original note content (click to expand)"),
                                        QStringLiteral("📄 原始笔记内容（点击展开）"));
        body += QStringLiteral("\n\n<details>\n<summary>") + label + QStringLiteral("</summary>\n\n") + former +
                QStringLiteral("\n\n</details>\n");
    }
    pane().controller()->replaceAllMarkdown(body);
}

QCoro::Task<QStringList> EditorPaneAi::aiImageResources() {
    QStringList out;
    if (!pane().isWysiwyg() || !pane().controller() || !pane().args().onLoadAttachment) co_return out;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const QList<QPair<QString, QString>> images = pane().controller()->getImageResources().mid(0, 3);
    const std::function<QCoro::Task<QByteArray>(QString)> load = pane().args().onLoadAttachment;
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

void EditorPaneAi::addTagFromChat(const QString& tag) {
    if (!pane().args().note || tag.isEmpty() || pane().args().note->tags().contains(tag)) return;
    if (ensureTagInGraph(tag, pane().clock()->nowMs(), this)) QCoro::connect(TagServiceV2::instance().saveStyles(), this, [] {});
    pane().setNoteTags(pane().args().note->tags() + QStringList{tag});
}

void EditorPaneAi::startAiBackgroundRecommendTimer() {
    std::weak_ptr<bool> alive = pane().aliveToken();
    aiRecommendTimer_ = pane().timers()->startSingleShot(kAiRecommendDelay, [this, alive] {
        if (alive.expired() || !pane().isMounted()) return;
        QCoro::connect(runAiBackgroundRecommendations(), this, [] {});
    });
}

QCoro::Task<void> EditorPaneAi::runAiBackgroundRecommendations() {
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    if (!hasProvider() || !note) co_return;
    // A note behind its own password, or not unlocked, never leaves the machine unasked.
    if (note->isMasked() || note->meta().hasNp) co_return;
    const QString content = pane().currentContent();
    // The export's trailing line break is not text.
    if (content.trimmed().size() < 30) co_return;
    std::weak_ptr<bool> alive = pane().aliveToken();
    try {
        auto asking = TagServiceV2::instance().getRecommendations(content, note->tags(), pane().noteId(), pane().title(), true);
        co_await std::move(asking);
    } catch (...) {
        // Quiet work: a failure changes nothing.
        co_return;
    }
    if (alive.expired() || !pane().isMounted() || pane().args().note != note) co_return;
    pane().rebuildHeader();
}
