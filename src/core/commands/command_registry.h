#pragma once
// The app's commands by id: what each is called, which keys run it, and the
// handler the live window bound to it. Key bindings, the command palette and
// the tooltips that name a key all run and show commands through here.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QKeySequence>

#include <compare>
#include <functional>
#include <map>
#include <optional>

// Declaration order is the order of the groups where views group by category.
enum class CommandCategory { file, edit, format, insert, navigate, view, tag, vault, help };
const QList<CommandCategory>& allCommandCategories();
// "File" / "文件", …, in the interface's language.
QString commandCategoryLabel(CommandCategory category);

// Descriptive only: nothing in the registry depends on it.
enum class CommandScope { editor, global };

// One trigger key (a Qt::Key) and four modifier flags; meta is the Command key
// on macOS and the Super (Win) key elsewhere.
struct KeyActivator {
    int key = 0;
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;

    auto operator<=>(const KeyActivator&) const = default;
    // The same keys in Qt's terms; control is Ctrl, never the Command key.
    QKeySequence keySequence() const;
};

// The activators a pressed key can mean: the key as reported, and where
// Shift turned it into a symbol, the key under it (Ctrl+Shift+8 arrives as
// "*", Shift+Tab as Backtab). The keypad flag is not a modifier here.
QList<KeyActivator> keyActivatorsFor(int key, Qt::KeyboardModifiers modifiers);

// How the tables write their keys: `shortcutKeys(Qt::Key_E, kCtrl | kShift)`.
enum ShortcutModifier : unsigned { kCtrl = 1, kAlt = 2, kShift = 4, kCmd = 8 };
constexpr KeyActivator shortcutKeys(int key, unsigned modifiers = 0) {
    return {key, (modifiers & kCtrl) != 0, (modifiers & kAlt) != 0, (modifiers & kShift) != 0, (modifiers & kCmd) != 0};
}

// Whether this build shows macOS key texts and prefers the macOS keys.
#ifdef Q_OS_MACOS
inline constexpr bool kMacKeyForm = true;
#else
inline constexpr bool kMacKeyForm = false;
#endif

struct CommandDef {
    QString id;
    QString labelKey;
    std::optional<QString> descriptionKey;
    CommandCategory category = CommandCategory::file;
    // A Material Design icon name.
    QString icon;
    // Built on Control; the macOS one on Command, absent where the default
    // serves on macOS too.
    std::optional<KeyActivator> shortcut;
    std::optional<KeyActivator> macShortcut;
    CommandScope scope = CommandScope::global;
    // Extra search words, English and Chinese.
    QStringList keywords;
    // The command acts on selected text.
    bool requiresSelection = false;

    // The label's text in the interface's language; the key itself when the
    // key has no text.
    QString label() const;
    // The keys in the macOS form (its own where it has one) or the other.
    std::optional<KeyActivator> activator(bool isMac) const;
    // "⇧⌘E" in the macOS form, "Ctrl+Shift+E" in the other; none without keys.
    std::optional<QString> formatShortcut(bool isMac) const;
    // In the form of the platform the program runs on.
    std::optional<QString> formattedShortcut() const { return formatShortcut(kMacKeyForm); }
};

// A key and what it runs, as the window's key layer binds it.
struct ShortcutBinding {
    QString id;
    CommandScope scope = CommandScope::global;
    std::function<void()> handler;
};

class CommandRegistry {
public:
    // The process's one registry, created empty.
    static CommandRegistry& instance();

    // In list order; a definition whose id is known replaces the old one in
    // its place.
    void registerAll(const QList<CommandDef>& defs);
    // Definitions, handlers and recent ids.
    void clear();
    // Takes these commands out: their definitions, handlers and recent ids.
    void remove(const QStringList& ids);

    // Fresh lists, in registration order.
    QList<CommandDef> allCommands() const;
    QList<CommandDef> byCategory(CommandCategory category) const;
    std::optional<CommandDef> find(const QString& id) const;

    // Replaces an earlier handler; the id need not be registered.
    void bindHandler(const QString& id, std::function<void()> handler);
    bool hasHandler(const QString& id) const;
    // Runs the handler and records the id as the most recent; false (and
    // nothing recorded) without a handler. An error of the handler reaches
    // the caller and records nothing.
    bool execute(const QString& id);
    // Runs the handler as its keys do: nothing is recorded. False without a
    // handler.
    bool runUnrecorded(const QString& id);
    // Most recent first, at most ten; ids without a definition are skipped.
    QList<CommandDef> recentCommands() const;

    // The command's key text in this platform's form; none for an unknown id
    // or a command without keys.
    std::optional<QString> getShortcutText(const QString& id) const;
    // Every command with a handler and keys, by the keys of the given form;
    // a later command with equal keys replaces an earlier one.
    std::map<KeyActivator, ShortcutBinding> buildShortcutBindings(bool isMac = kMacKeyForm) const;

    static constexpr int kRecentLimit = 10;

private:
    QList<CommandDef> defs_;
    QHash<QString, qsizetype> indexById_;
    QHash<QString, std::function<void()>> handlers_;
    QStringList recent_;
};
