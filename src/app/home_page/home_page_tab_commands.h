#pragma once
// The command registry's host on the main window: the page's operations and
// the active pane, which the bound commands look up when they run. It sees
// the tabs through their context.
#include <QtCore/QString>

#include <memory>

class CommandHost;
class HomePageTabsContext;

class HomePageTabCommands {
public:
    explicit HomePageTabCommands(HomePageTabsContext& tabs);
    ~HomePageTabCommands();

    // The registry's handlers, bound after the page's first frame: the global
    // commands act on the page, the editor ones on the active pane (nothing
    // while none is active).
    void bindCommands();
    void bindEditorCommands();
    // What the commands act on; it goes with the tabs.
    std::shared_ptr<CommandHost> commandHost() const { return commandHost_; }
    // Runs a bound command as its keys do; false when none has that id.
    static bool runCommand(const QString& id);

private:
    std::shared_ptr<CommandHost> commandHost_;
};
