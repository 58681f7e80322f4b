#pragma once
// What each command does: the home page hands in a host (its operations and
// its active editor pane) and every command id gets its callback, bound once
// for the life of the process. Callbacks look the pane up when they run, so
// switching notes, tabs or vaults needs no rebinding.
#include "core/ai/writing/ai_writing_service.h"
#include "core/app_settings/app_settings.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The editor pane operations the commands run.
enum class PaneOperation {
    undo,
    redo,
    toggleHighlight,
    toggleTextColor,
    indent,
    outdent,
    moveBlockUp,
    moveBlockDown,
    insertLink,
    insertImage,
    insertTable,
    insertMathInline,
    insertMathBlock,
    insertDiagram,
    insertCanvas,
    insertInkCanvas,
    insertHorizontalRule,
    insertCollapsible,
    insertAttachment,
    insertTemplate,
    openMathFormulaPanel,
    openStickerPanel,
    activateSearchBar,
    findNext,
    findPrevious,
    increaseFontSize,
    decreaseFontSize,
    resetFontSize,
    pageZoomIn,
    pageZoomOut,
    pageZoomReset,
    clearFormatting,
    togglePreview,
    togglePenMode,
    showBacklinks,
    showAiTranslateDialog,
    showAiCustomInstructionDialog,
    showAiTemplateDialog,
    openAiChatPanel,
    showAiPopover,
    openNoteStyleDialog,
    openKindStyleDialog,
    showHistoryDialog,
    toggleToolbox,
};

class CommandPane {
public:
    virtual ~CommandPane() = default;
    virtual void perform(PaneOperation operation) = 0;
    // Focuses the editor and applies "bold", "italic", "underline", "strike",
    // "code", "sup", "sub", "quote", "bullet", "ordered", "task" or "fence".
    virtual void dispatchFormat(const QString& format) = 0;
    virtual void setHeading(int level) = 0;
    virtual void launchAiWriting(AiWritingAction action) = 0;
    // "actionItems", "keyPoints", "outline" or "summaryCard".
    virtual void launchAiExtraction(const QString& kind) = 0;
    // The keyboard is in the note's text: shortcuts the editor takes over
    // (Ctrl+Shift+D places a decoration there) go to it.
    virtual bool hasTypingFocus() const { return false; }
};

// The home page operations the commands run.
enum class PageOperation {
    newNote,
    save,
    showExportForCurrentNote,
    openSettingsCenter,
    startInlineRename,
    copyNoteWikiLink,
    duplicateNote,
    toggleFocusMode,
    toggleFilterPanel,
    openSearchWeightedDialog,
    openGraphView,
    // The sync controller made when missing, then a round of the open vault's
    // sync when it has one.
    syncNow,
    lockAllNotes,
    openTagCenter,
    showTagPalette,
    showCommandPalette,
    showShortcutCheatsheet,
    openHelpPage,
    showAboutDialog,
    showKindPicker,
};

class CommandHost {
public:
    virtual ~CommandHost() = default;
    virtual void perform(PageOperation operation) = 0;
    virtual bool hasCurrentNote() const = 0;
    virtual int tabCount() const = 0;
    virtual int activeTabIndex() const = 0;
    virtual void switchToTab(int index) = 0;
    virtual void closeTab(int index) = 0;
    virtual bool sidebarCollapsed() const = 0;
    virtual void setSidebarCollapsed(bool collapsed) = 0;
    virtual std::optional<QString> vaultFolder() const = 0;
    virtual AppSettings appSettings() const = 0;
    // Applies and saves the whole settings.
    virtual void updateFullSettings(const AppSettings& settings) = 0;
    // The pane of the current note's tab, else the single pane; none when no
    // note is current or no pane is mounted.
    virtual CommandPane* activeEditor() = 0;
    // The mounted pane that shows the current note; none without one.
    virtual CommandPane* currentNotePane() = 0;
};

// (id, callback) pairs.
using CommandCallbacks = QList<std::pair<QString, std::function<void()>>>;

class CommandBindingContext {
public:
    static CommandBindingContext& instance();

    // The ids of the two binding tables, in table order (29 and 70).
    static const QStringList& globalBindingIds();
    static const QStringList& editorBindingIds();
    static const QString& mainEditorContext();

    // Binds one callback for every id of its table, in table order. A missing,
    // empty or unknown callback is an ArgumentError, and nothing is bound.
    void bindGlobalCommands(const CommandCallbacks& callbacks);
    // The same for the editor table, recorded under "main_editor" (a second
    // call replaces the record and every handler).
    void bindEditorCommands(const CommandCallbacks& callbacks);
    // The ids bound under a context, in binding order.
    QStringList boundIds(const QString& context) const { return contexts_.value(context); }

private:
    QHash<QString, QStringList> contexts_;
};

// The callbacks of the two tables over a host; each does nothing once the
// host is gone.
CommandCallbacks globalCommandCallbacks(std::weak_ptr<CommandHost> host);
CommandCallbacks editorCommandCallbacks(std::weak_ptr<CommandHost> host);
// Both tables bound to the host, global first.
void bindCommandsTo(const std::shared_ptr<CommandHost>& host);
