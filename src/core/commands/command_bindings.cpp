#include "core/commands/command_bindings.h"

#include "core/backup/backup_service.h"
#include "core/commands/command_registry.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>

namespace tessik::detail_command_bindings {

using Host = std::weak_ptr<CommandHost>;
using Callback = std::function<void()>;

Callback onHost(Host host, std::function<void(CommandHost&)> run) {
    return [host = std::move(host), run = std::move(run)] {
        if (const std::shared_ptr<CommandHost> h = host.lock()) run(*h);
    };
}

Callback page(Host host, PageOperation operation) {
    return onHost(std::move(host), [operation](CommandHost& h) { h.perform(operation); });
}

// Does nothing while no note is current.
Callback forCurrentNote(Host host, PageOperation operation) {
    return onHost(std::move(host), [operation](CommandHost& h) {
        if (h.hasCurrentNote()) h.perform(operation);
    });
}

// The pane is looked up when the command runs; nothing without one.
Callback onPane(Host host, std::function<void(CommandPane&)> run) {
    return onHost(std::move(host), [run = std::move(run)](CommandHost& h) {
        if (CommandPane* pane = h.activeEditor()) run(*pane);
    });
}

Callback pane(Host host, PaneOperation operation) {
    return onPane(std::move(host), [operation](CommandPane& p) { p.perform(operation); });
}

Callback format(Host host, const char* name) {
    return onPane(std::move(host), [name = QString::fromLatin1(name)](CommandPane& p) { p.dispatchFormat(name); });
}

Callback writing(Host host, AiWritingAction action) {
    return onPane(std::move(host), [action](CommandPane& p) { p.launchAiWriting(action); });
}

Callback extraction(Host host, const char* kind) {
    return onPane(std::move(host), [kind = QString::fromLatin1(kind)](CommandPane& p) { p.launchAiExtraction(kind); });
}

// The settings with one flag flipped, applied and saved as a whole.
Callback toggleSetting(Host host, bool AppSettings::*flag) {
    return onHost(std::move(host), [flag](CommandHost& h) {
        AppSettings next = h.appSettings();
        next.*flag = !(next.*flag);
        h.updateFullSettings(next);
    });
}

Callback stepTab(Host host, int step) {
    return onHost(std::move(host), [step](CommandHost& h) {
        const int count = h.tabCount();
        if (count < 2) return;
        h.switchToTab((h.activeTabIndex() + step + count) % count);
    });
}

// Started and left running: it holds only its own copy of the folder.
QCoro::Task<void> backUpVault(QString vaultFolder) {
    try {
        const BackupService service(vaultFolder);
        co_await service.createBackup();
        SignalService::instance().post(SignalType::saved,
                                       bilingual(QStringLiteral("Backup completed"), QStringLiteral("备份已完成")));
    } catch (...) {
        const QString reason = failureMessage(std::current_exception());
        SignalService::instance().post(SignalType::error,
                                       bilingual(QStringLiteral("Backup failed: "), QStringLiteral("备份失败：")) + reason);
    }
}

// Binds the callbacks in the order of `ids`, after checking they match it.
void bindTable(const QStringList& ids, const CommandCallbacks& callbacks, const std::function<void(const QString&, Callback)>& bind) {
    QHash<QString, Callback> byId;
    QStringList unknown;
    for (const auto& [id, callback] : callbacks) {
        if (!ids.contains(id)) {
            unknown << id;
        } else if (callback) {
            byId.insert(id, callback);
        }
    }
    QStringList missing;
    for (const QString& id : ids) {
        if (!byId.contains(id)) missing << id;
    }
    if (!missing.isEmpty() || !unknown.isEmpty()) {
        const QString detail = QStringLiteral("missing [%1], unknown [%2]").arg(missing.join(QStringLiteral(", ")),
                                                                               unknown.join(QStringLiteral(", ")));
        throw ArgumentError(QStringLiteral("Command callbacks do not match the table: ") + detail,
                            QStringLiteral("命令回调与命令表不符：") + detail);
    }
    for (const QString& id : ids) bind(id, byId.value(id));
}

}  // namespace tessik::detail_command_bindings

CommandBindingContext& CommandBindingContext::instance() {
    return InstanceSlot<CommandBindingContext>::getOr([] { return std::make_unique<CommandBindingContext>(); });
}

const QString& CommandBindingContext::mainEditorContext() {
    static const QString name = QStringLiteral("main_editor");
    return name;
}

const QStringList& CommandBindingContext::globalBindingIds() {
    static const QStringList ids{
        "file.newNote",     "file.save",          "file.export",          "file.print",
        "file.viewHistory", "app.settings",       "tab.next",             "tab.previous",
        "tab.close",        "list.rename",        "list.copyLink",        "list.duplicate",
        "view.toggleSidebar", "view.toggleFocusMode", "view.toggleToolbox", "view.toggleFilterPanel",
        "navigate.quickOpen", "navigate.graphView", "vault.switch",       "vault.create",
        "vault.sync",       "vault.backup",       "security.lockAllNotes", "tag.manage",
        "tag.addToNote",    "help.commandPalette", "help.shortcuts",      "help.userGuide",
        "help.about",
    };
    return ids;
}

const QStringList& CommandBindingContext::editorBindingIds() {
    static const QStringList ids{
        "editor.undo",           "editor.redo",           "editor.toggleBold",         "editor.toggleItalic",
        "editor.toggleUnderline", "editor.toggleStrikethrough", "editor.toggleCode",   "editor.toggleSuperscript",
        "editor.toggleSubscript", "editor.toggleHighlight", "editor.textColor",        "editor.heading1",
        "editor.heading2",       "editor.heading3",       "editor.bulletList",         "editor.numberedList",
        "editor.taskList",       "editor.blockquote",     "editor.indent",             "editor.outdent",
        "editor.moveBlockUp",    "editor.moveBlockDown",  "editor.insertLink",         "editor.insertImage",
        "editor.insertTable",    "editor.insertCodeBlock", "editor.insertMathInline",  "editor.insertMathBlock",
        "editor.insertDiagram",  "editor.insertCanvas",   "editor.insertInkCanvas",    "editor.insertHorizontalRule",
        "editor.insertCollapsible", "editor.insertAttachment", "editor.insertTemplate", "editor.insertMathFormula",
        "editor.insertDecoration", "editor.find",          "editor.findReplace",        "editor.findNext",
        "editor.findPrevious",   "editor.increaseFontSize", "editor.decreaseFontSize", "editor.resetFontSize",
        "editor.pageZoomIn",     "editor.pageZoomOut",    "editor.pageZoomReset",      "editor.clearFormatting",
        "view.togglePreview",    "editor.togglePenMode",  "navigate.backlinks",        "editor.changeKind",
        "ai.continueWriting",    "ai.rewrite",            "ai.translate",              "ai.summarize",
        "ai.explain",            "ai.custom",             "ai.template",               "ai.extractActionItems",
        "ai.extractKeyPoints",   "ai.extractOutline",     "ai.extractSummaryCard",     "ai.openChatPanel",
        "ai.openPopover",        "ai.toggleGhostText",    "ai.toggleRagWriting",       "ai.toggleTagAssistant",
        "note.style.thisNote",   "note.style.kindTheme",
    };
    return ids;
}

void CommandBindingContext::bindGlobalCommands(const CommandCallbacks& callbacks) {
    using namespace tessik::detail_command_bindings;
    bindTable(globalBindingIds(), callbacks, [](const QString& id, Callback callback) {
        CommandRegistry::instance().bindHandler(id, std::move(callback));
    });
}

void CommandBindingContext::bindEditorCommands(const CommandCallbacks& callbacks) {
    using namespace tessik::detail_command_bindings;
    QStringList record;
    bindTable(editorBindingIds(), callbacks, [&record](const QString& id, Callback callback) {
        record << id;
        CommandRegistry::instance().bindHandler(id, std::move(callback));
    });
    contexts_.insert(mainEditorContext(), record);
}

CommandCallbacks globalCommandCallbacks(std::weak_ptr<CommandHost> host) {
    using namespace tessik::detail_command_bindings;
    using P = PageOperation;
    const Callback exportNote = forCurrentNote(host, P::showExportForCurrentNote);
    return {
        {"file.newNote", page(host, P::newNote)},
        {"file.save", page(host, P::save)},
        {"file.export", exportNote},
        // Printing goes through the export view.
        {"file.print", exportNote},
        {"file.viewHistory", onHost(host, [](CommandHost& h) {
             if (!h.hasCurrentNote()) return;
             if (CommandPane* p = h.currentNotePane()) p->perform(PaneOperation::showHistoryDialog);
         })},
        {"app.settings", page(host, P::openSettingsCenter)},
        {"tab.next", stepTab(host, 1)},
        {"tab.previous", stepTab(host, -1)},
        {"tab.close", onHost(host, [](CommandHost& h) {
             if (h.tabCount() > 0) h.closeTab(h.activeTabIndex());
         })},
        {"list.rename", forCurrentNote(host, P::startInlineRename)},
        {"list.copyLink", forCurrentNote(host, P::copyNoteWikiLink)},
        // In the note's text the same keys place a decoration.
        {"list.duplicate", onHost(host, [](CommandHost& h) {
             if (CommandPane* p = h.activeEditor(); p && p->hasTypingFocus()) p->perform(PaneOperation::openStickerPanel);
             else if (h.hasCurrentNote()) h.perform(PageOperation::duplicateNote);
         })},
        {"view.toggleSidebar", onHost(host, [](CommandHost& h) { h.setSidebarCollapsed(!h.sidebarCollapsed()); })},
        {"view.toggleFocusMode", page(host, P::toggleFocusMode)},
        {"view.toggleToolbox", onHost(host, [](CommandHost& h) {
             if (CommandPane* p = h.currentNotePane()) p->perform(PaneOperation::toggleToolbox);
         })},
        {"view.toggleFilterPanel", page(host, P::toggleFilterPanel)},
        {"navigate.quickOpen", page(host, P::openSearchWeightedDialog)},
        {"navigate.graphView", page(host, P::openGraphView)},
        {"vault.switch", page(host, P::openSettingsCenter)},
        {"vault.create", page(host, P::openSettingsCenter)},
        {"vault.sync", page(host, P::syncNow)},
        {"vault.backup", onHost(host, [](CommandHost& h) {
             const std::optional<QString> folder = h.vaultFolder();
             if (!folder || folder->isEmpty()) return;
             auto running = backUpVault(*folder);
             Q_UNUSED(running)
         })},
        {"security.lockAllNotes", page(host, P::lockAllNotes)},
        {"tag.manage", page(host, P::openTagCenter)},
        {"tag.addToNote", page(host, P::showTagPalette)},
        {"help.commandPalette", page(host, P::showCommandPalette)},
        {"help.shortcuts", page(host, P::showShortcutCheatsheet)},
        {"help.userGuide", page(host, P::openHelpPage)},
        {"help.about", page(host, P::showAboutDialog)},
    };
}

CommandCallbacks editorCommandCallbacks(std::weak_ptr<CommandHost> host) {
    using namespace tessik::detail_command_bindings;
    using O = PaneOperation;
    const Callback find = pane(host, O::activateSearchBar);
    CommandCallbacks out{
        {"editor.undo", pane(host, O::undo)},
        {"editor.redo", pane(host, O::redo)},
        {"editor.toggleBold", format(host, "bold")},
        {"editor.toggleItalic", format(host, "italic")},
        {"editor.toggleUnderline", format(host, "underline")},
        {"editor.toggleStrikethrough", format(host, "strike")},
        {"editor.toggleCode", format(host, "code")},
        {"editor.toggleSuperscript", format(host, "sup")},
        {"editor.toggleSubscript", format(host, "sub")},
        {"editor.toggleHighlight", pane(host, O::toggleHighlight)},
        {"editor.textColor", pane(host, O::toggleTextColor)},
    };
    for (int level = 1; level <= 3; ++level) {
        out << std::pair{QStringLiteral("editor.heading%1").arg(level),
                         onPane(host, [level](CommandPane& p) { p.setHeading(level); })};
    }
    out << CommandCallbacks{
        {"editor.bulletList", format(host, "bullet")},
        {"editor.numberedList", format(host, "ordered")},
        {"editor.taskList", format(host, "task")},
        {"editor.blockquote", format(host, "quote")},
        {"editor.indent", pane(host, O::indent)},
        {"editor.outdent", pane(host, O::outdent)},
        {"editor.moveBlockUp", pane(host, O::moveBlockUp)},
        {"editor.moveBlockDown", pane(host, O::moveBlockDown)},
        {"editor.insertLink", pane(host, O::insertLink)},
        {"editor.insertImage", pane(host, O::insertImage)},
        {"editor.insertTable", pane(host, O::insertTable)},
        {"editor.insertCodeBlock", format(host, "fence")},
        {"editor.insertMathInline", pane(host, O::insertMathInline)},
        {"editor.insertMathBlock", pane(host, O::insertMathBlock)},
        {"editor.insertDiagram", pane(host, O::insertDiagram)},
        {"editor.insertCanvas", pane(host, O::insertCanvas)},
        {"editor.insertInkCanvas", pane(host, O::insertInkCanvas)},
        {"editor.insertHorizontalRule", pane(host, O::insertHorizontalRule)},
        {"editor.insertCollapsible", pane(host, O::insertCollapsible)},
        {"editor.insertAttachment", pane(host, O::insertAttachment)},
        {"editor.insertTemplate", pane(host, O::insertTemplate)},
        {"editor.insertMathFormula", pane(host, O::openMathFormulaPanel)},
        {"editor.insertDecoration", pane(host, O::openStickerPanel)},
        {"editor.find", find},
        // Replace opens the same search bar.
        {"editor.findReplace", find},
        {"editor.findNext", pane(host, O::findNext)},
        {"editor.findPrevious", pane(host, O::findPrevious)},
        {"editor.increaseFontSize", pane(host, O::increaseFontSize)},
        {"editor.decreaseFontSize", pane(host, O::decreaseFontSize)},
        {"editor.resetFontSize", pane(host, O::resetFontSize)},
        {"editor.pageZoomIn", pane(host, O::pageZoomIn)},
        {"editor.pageZoomOut", pane(host, O::pageZoomOut)},
        {"editor.pageZoomReset", pane(host, O::pageZoomReset)},
        {"editor.clearFormatting", pane(host, O::clearFormatting)},
        {"view.togglePreview", pane(host, O::togglePreview)},
        {"editor.togglePenMode", pane(host, O::togglePenMode)},
        {"navigate.backlinks", pane(host, O::showBacklinks)},
        // The kind belongs to the note, not to a pane.
        {"editor.changeKind", page(host, PageOperation::showKindPicker)},
        {"ai.continueWriting", writing(host, AiWritingAction::continueWriting)},
        {"ai.rewrite", writing(host, AiWritingAction::rewrite)},
        {"ai.translate", pane(host, O::showAiTranslateDialog)},
        {"ai.summarize", writing(host, AiWritingAction::summarize)},
        {"ai.explain", writing(host, AiWritingAction::explain)},
        {"ai.custom", pane(host, O::showAiCustomInstructionDialog)},
        {"ai.template", pane(host, O::showAiTemplateDialog)},
        {"ai.extractActionItems", extraction(host, "actionItems")},
        {"ai.extractKeyPoints", extraction(host, "keyPoints")},
        {"ai.extractOutline", extraction(host, "outline")},
        {"ai.extractSummaryCard", extraction(host, "summaryCard")},
        {"ai.openChatPanel", pane(host, O::openAiChatPanel)},
        {"ai.openPopover", pane(host, O::showAiPopover)},
        {"ai.toggleGhostText", toggleSetting(host, &AppSettings::aiGhostTextEnabled)},
        {"ai.toggleRagWriting", toggleSetting(host, &AppSettings::aiRagWritingEnabled)},
        {"ai.toggleTagAssistant", toggleSetting(host, &AppSettings::tagAssistantEnabled)},
        {"note.style.thisNote", pane(host, O::openNoteStyleDialog)},
        {"note.style.kindTheme", pane(host, O::openKindStyleDialog)},
    };
    return out;
}

void bindCommandsTo(const std::shared_ptr<CommandHost>& host) {
    CommandBindingContext& context = CommandBindingContext::instance();
    context.bindGlobalCommands(globalCommandCallbacks(host));
    context.bindEditorCommands(editorCommandCallbacks(host));
}
