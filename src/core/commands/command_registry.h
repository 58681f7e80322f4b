#pragma once
// The app's commands by id: what each is called, which keys run it, and the
// handler the live window bound to it. Key bindings, menus and the command
// palette all run commands through here.
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

struct CommandDef {
    QString id;
    QString category;
    QString titleEn;
    QString titleZh;
    // Keys in Qt's portable form ("Ctrl+Shift+I"; Ctrl is Command on macOS);
    // empty when the command has no key.
    QString defaultActivator;
    QString macActivator;
    // The keys that run it: the macOS form when given, else the default.
    QString activator() const { return macActivator.isEmpty() ? defaultActivator : macActivator; }
    QString title() const;
};

class CommandRegistry {
public:
    static CommandRegistry& instance();

    void clear();
    // A second definition of an id replaces the first.
    void registerCommand(CommandDef def);
    std::optional<CommandDef> find(const QString& id) const;
    QList<CommandDef> commands() const;
    // Replaces an earlier handler of the id; an id not registered is bound
    // all the same (its keys come with its definition).
    void bindHandler(const QString& id, std::function<void()> handler);
    bool hasHandler(const QString& id) const;
    // Runs the bound handler; false when none is bound.
    bool run(const QString& id) const;
    // (keys, id) of every registered command with both a handler and keys.
    QList<std::pair<QString, QString>> buildShortcutBindings() const;

private:
    std::map<QString, CommandDef> defs_;
    std::map<QString, std::function<void()>> handlers_;
};

// Clears the registry and registers the app's commands.
void initializeCommands();
