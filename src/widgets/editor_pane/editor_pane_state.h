#pragma once
// The editor pane of one note as the home page and the editor window see
// it: the note in the rich editor, restored from its primary document or its
// draft copy, every draft carried into the note store, and the save chain
// the page runs before a note is left. The same state follows the note of
// its tab: a switch saves the old note before anything of the new one loads.
#include "core/app_settings/app_settings.h"
#include "core/commands/command_bindings.h"
#include "utils/json.h"
#include "utils/timer_source.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/markdown_source_mode.h"
#include "widgets/editor_pane/pane_toolbar.h"
#include "widgets/editor_pane/tag_assistant.h"
#include "widgets/backlinks_panel/backlinks_panel.h"
#include "widgets/editor_edge_handle/editor_edge_handle.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class RichDocEditor;
struct RichDocEditorParams;
class QQuickItem;
struct ScrollMetrics;
class EditorPaneSourceMode;

class EditorPaneState : public EditorPaneContext, public CommandPane {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the home page")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString noteId READ noteId NOTIFY noteSwitched)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    // A note the integrity check moved to quarantine: it is not opened, and
    // the pane says where its files went and how it comes back.
    Q_PROPERTY(QString quarantineNotice READ quarantineNotice NOTIFY loadedChanged)
    // The vault is open read-only here (another app has it): the note is
    // shown and nothing of it can be changed.
    Q_PROPERTY(QString readOnlyNotice READ readOnlyNotice NOTIFY loadedChanged)
    Q_PROPERTY(QString paperColor READ paperColor NOTIFY paperChanged)
    // What is written on the paper outside the page (the active tab's title).
    Q_PROPERTY(QColor paperInk READ paperInk NOTIFY paperChanged)
    Q_PROPERTY(qreal topInset READ topInset NOTIFY noteSwitched)
    Q_PROPERTY(qreal bottomInset READ bottomInset NOTIFY noteSwitched)
    Q_PROPERTY(QQuickItem* editorItem READ editorItemAsQuick NOTIFY editorItemChanged)
    Q_PROPERTY(int headerRevision READ headerRevision NOTIFY metaChanged)
    Q_PROPERTY(bool modernLayout READ isModernLayout NOTIFY noteSwitched)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    // What the pane's layout shows around the editor.
    Q_PROPERTY(bool richMode READ isWysiwyg NOTIFY noteSwitched)
    // The Markdown source half, shown while the preview mode is not "wysiwyg";
    // its preview is the source mode part's.
    Q_PROPERTY(MarkdownSourceMode* source READ source CONSTANT)
    Q_PROPERTY(PaneToolbarState* toolbar READ toolbar CONSTANT)
    Q_PROPERTY(TagAssistantState* tagAssistant READ tagAssistant CONSTANT)
    Q_PROPERTY(bool showMiniHeader READ showMiniHeader NOTIFY showMiniHeaderChanged)
    Q_PROPERTY(QString focusTitle READ focusTitle NOTIFY titleChanged)
    Q_PROPERTY(bool pinned READ isPinned NOTIFY metaChanged)
    Q_PROPERTY(bool showFooterStats READ showFooterStats NOTIFY settingsApplied)
    Q_PROPERTY(qreal readingPosition READ readingPosition NOTIFY readingPositionChanged)
    Q_PROPERTY(BacklinksPanelController* backlinksPanel READ backlinksPanel NOTIFY backlinksPanelChanged)
    Q_PROPERTY(EditorEdgeHandleController* edgeHandle READ edgeHandle CONSTANT)
    Q_PROPERTY(int scrollPercent READ scrollPercent NOTIFY readingPositionChanged)
    Q_PROPERTY(QStringList headerTags READ headerTags NOTIFY metaChanged)
    Q_PROPERTY(qreal createdMs READ createdMsValue NOTIFY metaChanged)
    Q_PROPERTY(QDateTime noteUpdated READ noteUpdated NOTIFY metaChanged)
    Q_PROPERTY(int backlinkCount READ backlinkCount NOTIFY backlinkCountChanged)
    // The note's slides over the whole window, opened from a deck card.
    Q_PROPERTY(bool embeddedDeckShown READ embeddedDeckShown NOTIFY embeddedDeckShownChanged)

public:
    explicit EditorPaneState(EditorPaneArgs args, QObject* parent = nullptr,
                             std::shared_ptr<TimerSource> timers = TimerSource::system(),
                             std::shared_ptr<const Clock> clock = Clock::system());
    ~EditorPaneState() override;

    QString paperColor() const { return args_.paperColorHex; }
    QColor paperInk() const;
    qreal topInset() const { return args_.topInset; }
    qreal bottomInset() const { return args_.bottomInset; }

    // ---- Commands ------------------------------------------------------------
    // What a command does on this pane, when a part offers it; nothing else.
    void perform(PaneOperation operation) override;
    bool hasTypingFocus() const override;
    // A part offers the operation and can run it now.
    bool canPerform(PaneOperation operation) const;
    // The rich editor's writing actions and extractions (editor_pane_ai.cpp).
    void launchAiWriting(AiWritingAction action) override;
    void launchAiExtraction(const QString& kind) override;

    // ---- Notes that are not written ------------------------------------------
    QString quarantineNotice() const;
    QString readOnlyNotice() const;

    // The first restore, after the host mounted the pane.
    QCoro::Task<void> load();
    // The host hands new arguments: the same note (a rescan, new settings)
    // or another note, whose old one is saved first.
    void updateArgs(EditorPaneArgs next);

    // ---- Note binding (the binding part) ----------------------------------
    int wysReloadCounter() const { return wysReloadCounter_; }
    QString wysEditorKey() const { return QStringLiteral("wys_editor_%1").arg(wysReloadCounter_); }
    // Restores the note again from the vault (after the host or an outside
    // client changed its stored document).
    QCoro::Task<void> reloadFromPrimaryJson();


    // ---- The save chain (the save chain part) -----------------------------
    // Puts everything typed into the note store and starts writing it now.
    void flushSaveChain();
    // The same; completes once the note store wrote the note. Errors of the
    // note store reach the caller.
    QCoro::Task<void> flushSaveChainAsync();
    void flushMetaChange() override;
    // Legacy notes keep Markdown, which the rich editor exports on leave;
    // true when the note's body changed.
    bool flushWysMarkdownBeforeLeave();
    // Ctrl+S in the body: completes after the note store wrote the note
    // ("saved") or failed (the error).
    QCoro::Task<void> manualSave();

    void scrollToBlockById(const QString& blockId) override;
    QString scrolledBlockId() const { return scrolledBlockId_; }

    // ---- Commands: the formatting commands are the formatting part's
    // (editor_pane_formatting.h); the two the commands' pane asks go there.
    Q_INVOKABLE bool editorHasFocus() const;
    void dispatchFormat(const QString& format) override;
    void setHeading(int level) override;
    bool embeddedDeckShown() const { return embeddedDeckShown_; }
    Q_INVOKABLE void presentEmbeddedDeck();
    Q_INVOKABLE void closeEmbeddedDeck();
    // The toolbox on its Links tab; in source mode the side panel on its
    // backlinks tab.
    Q_INVOKABLE void showBacklinks();
    // The toolbox and its Outline tab are the toolbox part's (editor_pane_toolbox.h).

    // ---- Editor callbacks ----------------------------------------------------
    // The bytes of an "att://", "attachment://" or "qv://asset/" URL of the
    // note; nothing for other URLs, on any error, or after a switch.
    QCoro::Task<std::optional<QByteArray>> onImageResolve(QString url);
    // A task's due alert, under "<note id>_<task node id>".
    void onTaskReminderSchedule(const QString& nodeId, const QString& text, const QDateTime& due, int minutesBefore);
    void onTaskReminderCancel(const QString& nodeId);

    // ---- Properties (the properties part) ------------------------------------
    // Increments on every property change the note header shows.
    int headerRevision() const { return headerRevision_; }
    // What the pane shows, as Markdown (a copy for the clipboard).
    QString currentContent() const override;
    QCoro::Task<void> handleSettingsChanged(AppSettings settings) override;

    // ---- History (the history part) ------------------------------------------
    // The note's versions over the window, compared with its stored content.
    Q_INVOKABLE void showHistoryDialog();

    // The toolbox's Properties tab is the properties part's (editor_pane_properties.h).
    // The note's complete new tag list: the note, its header and its owner take it.
    void setNoteTags(const QStringList& tags) override;

    // ---- Page style (the Style tab and Page Settings are the style part's) ---
    // New application settings from the owner: the note's style is resolved
    // over them again.
    void adoptAppSettings(const AppSettings& settings);
    // The toolbox's Links tab is the links tab part's (editor_pane_links_tab.h).

    // The templates and the Insert template tab are the templates part's (editor_pane_templates.h).

    // ---- Title (the title part) ------------------------------------------------
    // The note was renamed elsewhere (the library's list): the header shows
    // the new title without the change counting as typing.
    void showRenamedTitle(const QString& title);

    // ---- Markdown source mode (the source mode part) ---------------------------
    MarkdownSourceMode* source() const override;
    void insertTextAtCursor(const QString& text) override;
    void rewriteBody(const QString& text) override;
    void persistSourceNow() override;
    void placeSourceCaret(int offset) override;
    // The link command and wiki links are the links part's (editor_pane_links.h).
    PaneToolbarState* toolbar() const { return toolbar_; }
    TagAssistantState* tagAssistant() const { return tagAssistant_; }

    // ---- Editing -------------------------------------------------------------
    RichDocEditor* editorItem() const override;
    QQuickItem* editorItemAsQuick() const;
    Q_INVOKABLE void focusEditor() override;
    // The texts of the note's text blocks, in order.
    QStringList paragraphs() const;
    // Replaces the text of text block `index` (appending one at the end):
    // what typing does, for tests and scripted use.
    Q_INVOKABLE void setParagraph(int index, const QString& text);
    // The block document as the note store keeps it.
    Json blockDocument() const;
    bool hasUnsavedEdits() const;

    // ---- Header and footer blocks (modern layout) ---------------------------
    BacklinksPanelController* backlinksPanel() const { return args_.backlinksPanel.get(); }
    void setWindowWidth(qreal width);
    // The header and footer blocks are the header part's (editor_pane_header.h).

    // ---- Layout around the editor (the side panel is the side panel part's) --
    EditorEdgeHandleController* edgeHandle() const { return edgeHandle_; }
    // 0..100 of the editor's scrollable range; 100 when nothing scrolls.
    int scrollPercent() const { return scrollPercent_; }
    QStringList headerTags() const;
    // Negative without a creation time.
    qreal createdMsValue() const;
    QDateTime noteUpdated() const;
    // Links pointing at the note in the derived index (0 until it is loaded).
    int backlinkCount() const;
    bool showMiniHeader() const { return showMiniHeader_; }
    // The scroll offset past which the note header has scrolled away.
    double miniHeaderThreshold() const;
    // The title, or "Untitled Note" when it is empty.
    QString focusTitle() const;
    bool isPinned() const;
    Q_INVOKABLE void scrollToTop();
    bool showFooterStats() const { return args_.settings.editorShowFooterStats; }
    // How far down the note the view is, 0 to 1.
    qreal readingPosition() const { return readingPosition_; }
    // The pane's views pick their texts for the interface language here.
    Q_INVOKABLE QString bilingualText(const QString& en, const QString& zh) const;
    // The keys of a command as this platform writes them; empty without keys.
    Q_INVOKABLE QString shortcutText(const QString& commandId) const;


Q_SIGNALS:
    void showMiniHeaderChanged();
    void readingPositionChanged();
    void scrollRequested(const QString& blockId);
    void backlinksPanelChanged();
    void backlinkCountChanged();
    void embeddedDeckShownChanged();

public:
    // The stored document was changed by an action or an outside client:
    // take its title, tags, header fields, decorations and page ink and show
    // its content. Typing since the yield is merged into it, a block both
    // changed kept twice.
    QCoro::Task<void> adoptOutsideEdit(QString noteId);
    // The note's attachments were replaced (a sync round brought them after
    // the note): what the page shows of them is read again.
    void storedAttachmentsReplaced() { Q_EMIT storedNoteReplaced(); }
    // The note's tags were changed in its entry from outside: the header shows them.
    void showChangedTags() { rebuildHeader(); }

private:
    friend class PaneToolbarState;
    // Looks whether the note's files are in quarantine.
    void findQuarantine();
    // A fresh rich editor on what the restore decided.
    void bumpWysReload();
    void buildEditorItem();
    void afterFrame(std::function<void()> fn) override;
    void later(std::chrono::milliseconds delay, std::function<void()> fn) override;
    void rebuildEditor() override { bumpWysReload(); }
    void saveMetaDebounced() override { triggerSettingsSave(); }
    // Makes every part, in the order of the parts list.
    void addParts();
    // The operations whose parts are not parts of their own yet.
    void registerCoreOperations();
    void wireEditorCallbacks(RichDocEditorParams& p);
    bool embeddedDeckShown_ = false;
    // The header shows the changed metadata; the owner is told by the caller.
    void rebuildHeader() override;
    // The note as Markdown into the source field (its stored document read).
    QCoro::Task<void> loadSourceText();

    QPointer<RichDocEditor> item_;
    QString scrolledBlockId_;
    int wysReloadCounter_ = 0;
    EditorEdgeHandleController* edgeHandle_ = nullptr;
    int scrollPercent_ = 0;
    EditorEdgeHandleInputs edgeHandleInputs();

    std::vector<std::unique_ptr<TimerSource::Handle>> frameTasks_;
    int headerRevision_ = 0;

    // The link index took a note in: the header's badge and the footer's lists follow it.
    void linkIndexChanged();
    void triggerSettingsSave();
    // Scroll listener and keys of a freshly built editor.
    void connectLayoutListeners();
    void onWysScroll();
    void setReadingPosition(const std::optional<ScrollMetrics>& metrics);

    // Re-resolves the note's style over the pane's settings and gives the
    // editor, the page and the Style tab the result.
    void restyle() override;
    // What the editor's parameters take from the settings: the look of the
    // note's text and paper, and how typing and lists behave.
    void applyStyleParams(RichDocEditorParams& p) const;
    bool showMiniHeader_ = false;
    qreal readingPosition_ = 0;

    EditorPaneSourceMode* sourceMode_ = nullptr;
    PaneToolbarState* toolbar_ = nullptr;
    TagAssistantState* tagAssistant_ = nullptr;
};
