#include "app/home_page/home_page_tab_commands.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tabs_context.h"
#include "app/home_page/home_page_tabs_peers.h"
#include "app/notes_app.h"
#include "core/commands/command_bindings.h"
#include "core/commands/command_registry.h"
#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QtCore/QPointer>

namespace tessik::detail_home_page_tab_commands {

// One pane as the commands see it, pointed at the pane of the moment.
class PaneCommands final : public CommandPane {
public:
    CommandPane* at(EditorPaneState* state) {
        pane_ = state;
        return state ? this : nullptr;
    }

    // Each operation is the pane part's that offers it; the others do nothing.
    void perform(PaneOperation operation) override {
        if (pane_) pane_->perform(operation);
    }
    void dispatchFormat(const QString& format) override {
        if (pane_) pane_->dispatchFormat(format);
    }
    void setHeading(int level) override {
        if (pane_) pane_->setHeading(level);
    }
    bool hasTypingFocus() const override { return pane_ && pane_->hasTypingFocus(); }
    void launchAiWriting(AiWritingAction action) override {
        if (pane_) pane_->launchAiWriting(action);
    }
    void launchAiExtraction(const QString& kind) override {
        if (pane_) pane_->launchAiExtraction(kind);
    }

private:
    QPointer<EditorPaneState> pane_;
};

class TabsCommandHost final : public CommandHost {
public:
    explicit TabsCommandHost(HomePageTabsContext& tabs) : tabs_(tabs) {}

    void perform(PageOperation operation) override {
        // Saving is the tabs' own; the other operations belong to other parts.
        if (operation == PageOperation::save) {
            auto saving = tabs_.flushAndSave();
            Q_UNUSED(saving)
            return;
        }
        tabs_.peers().performPageOperation(operation);
    }

    bool hasCurrentNote() const override { return tabs_.page().currentNote() != nullptr; }
    int tabCount() const override { return int(tabs_.tabs().size()); }
    int activeTabIndex() const override { return tabs_.activeTabIndex(); }
    void switchToTab(int index) override {
        auto switching = tabs_.switchToTab(index);
        Q_UNUSED(switching)
    }
    void closeTab(int index) override {
        auto closing = tabs_.closeTab(index);
        Q_UNUSED(closing)
    }
    bool sidebarCollapsed() const override {
        return tabs_.peers().sidebarCollapsed();
    }
    void setSidebarCollapsed(bool collapsed) override {
        tabs_.peers().setSidebarCollapsed(collapsed);
    }
    std::optional<QString> vaultFolder() const override { return tabs_.page().vaultFolder(); }
    AppSettings appSettings() const override { return tabs_.page().app().settings(); }
    void updateFullSettings(const AppSettings& settings) override { tabs_.page().app().updateFullSettings(settings); }
    CommandPane* activeEditor() override { return active_.at(tabs_.activeEditor()); }
    CommandPane* currentNotePane() override {
        const std::shared_ptr<NoteEntry> current = tabs_.page().currentNote();
        return current_.at(current ? tabs_.findMountedEditorState(current->id()) : nullptr);
    }

private:
    HomePageTabsContext& tabs_;
    PaneCommands active_;
    PaneCommands current_;
};

}  // namespace tessik::detail_home_page_tab_commands

HomePageTabCommands::HomePageTabCommands(HomePageTabsContext& tabs)
    : commandHost_(std::make_shared<tessik::detail_home_page_tab_commands::TabsCommandHost>(tabs)) {}

// The bound commands hold the host weakly and do nothing from here on.
HomePageTabCommands::~HomePageTabCommands() = default;

void HomePageTabCommands::bindCommands() {
    CommandBindingContext::instance().bindGlobalCommands(globalCommandCallbacks(commandHost_));
    bindEditorCommands();
}

void HomePageTabCommands::bindEditorCommands() {
    CommandBindingContext::instance().bindEditorCommands(editorCommandCallbacks(commandHost_));
}

// Keys run commands unrecorded: the recent list is the palette's own.
bool HomePageTabCommands::runCommand(const QString& id) { return CommandRegistry::instance().runUnrecorded(id); }
