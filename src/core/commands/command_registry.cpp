#include "core/commands/command_registry.h"

#include "core/commands/command_tables.h"
#include "utils/bilingual.h"
#include "utils/instance_slot.h"

#include <QtCore/QSet>

#include <memory>

namespace tessik::detail_command_registry {

// The label of a trigger key, or none for keys named by their own character.
std::optional<QString> namedKeyLabel(int key, bool isMac) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return isMac ? QStringLiteral("↩") : QStringLiteral("Enter");
    case Qt::Key_Escape: return isMac ? QStringLiteral("⎋") : QStringLiteral("Esc");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return isMac ? QStringLiteral("⇥") : QStringLiteral("Tab");
    case Qt::Key_Backspace: return isMac ? QStringLiteral("⌫") : QStringLiteral("Backspace");
    case Qt::Key_Delete: return isMac ? QStringLiteral("⌦") : QStringLiteral("Delete");
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_Up: return QStringLiteral("↑");
    case Qt::Key_Down: return QStringLiteral("↓");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Right: return QStringLiteral("→");
    case Qt::Key_Home: return QStringLiteral("Home");
    case Qt::Key_End: return QStringLiteral("End");
    case Qt::Key_PageUp: return QStringLiteral("PgUp");
    case Qt::Key_PageDown: return QStringLiteral("PgDn");
    case Qt::Key_QuoteLeft: return QStringLiteral("`");
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
    return std::nullopt;
}

QString keyLabel(int key, bool isMac) {
    if (std::optional<QString> named = namedKeyLabel(key, isMac)) return *named;
    // Printable keys are their own character (Qt numbers them by it).
    if (key > 0 && key < 0x110000) {
        const char32_t c = char32_t(key);
        return QString::fromUcs4(&c, 1).toUpper();
    }
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

}  // namespace tessik::detail_command_registry

const QList<CommandCategory>& allCommandCategories() {
    static const QList<CommandCategory> all{CommandCategory::file,     CommandCategory::edit, CommandCategory::format,
                                            CommandCategory::insert,   CommandCategory::navigate,
                                            CommandCategory::view,     CommandCategory::tag,  CommandCategory::vault,
                                            CommandCategory::help};
    return all;
}

QString commandCategoryLabel(CommandCategory category) {
    switch (category) {
    case CommandCategory::file: return bilingual(QStringLiteral("File"), QStringLiteral("文件"));
    case CommandCategory::edit: return bilingual(QStringLiteral("Edit"), QStringLiteral("编辑"));
    case CommandCategory::format: return bilingual(QStringLiteral("Format"), QStringLiteral("格式"));
    case CommandCategory::insert: return bilingual(QStringLiteral("Insert"), QStringLiteral("插入"));
    case CommandCategory::navigate: return bilingual(QStringLiteral("Navigate"), QStringLiteral("导航"));
    case CommandCategory::view: return bilingual(QStringLiteral("View"), QStringLiteral("视图"));
    case CommandCategory::tag: return bilingual(QStringLiteral("Tags"), QStringLiteral("标签"));
    case CommandCategory::vault: return bilingual(QStringLiteral("Vault"), QStringLiteral("笔记库"));
    case CommandCategory::help: return bilingual(QStringLiteral("Help"), QStringLiteral("帮助"));
    }
    return {};
}

QKeySequence KeyActivator::keySequence() const {
    Qt::KeyboardModifiers mods;
    if (control) mods |= Qt::ControlModifier;
    if (alt) mods |= Qt::AltModifier;
    if (shift) mods |= Qt::ShiftModifier;
    if (meta) mods |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

QList<KeyActivator> keyActivatorsFor(int key, Qt::KeyboardModifiers modifiers) {
    const KeyActivator reported{key, modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::AltModifier),
                                modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::MetaModifier)};
    QList<KeyActivator> out{reported};
    if (!reported.shift) return out;
    // The shifted symbols of the US layout, which the tables name by their key.
    static const QHash<int, int> unshifted{
        {Qt::Key_Exclam, Qt::Key_1},         {Qt::Key_At, Qt::Key_2},          {Qt::Key_NumberSign, Qt::Key_3},
        {Qt::Key_Dollar, Qt::Key_4},         {Qt::Key_Percent, Qt::Key_5},     {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7},      {Qt::Key_Asterisk, Qt::Key_8},    {Qt::Key_ParenLeft, Qt::Key_9},
        {Qt::Key_ParenRight, Qt::Key_0},     {Qt::Key_Underscore, Qt::Key_Minus}, {Qt::Key_Plus, Qt::Key_Equal},
        {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
        {Qt::Key_Bar, Qt::Key_Backslash},    {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
        {Qt::Key_Less, Qt::Key_Comma},       {Qt::Key_Greater, Qt::Key_Period}, {Qt::Key_Question, Qt::Key_Slash},
        {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft}, {Qt::Key_Backtab, Qt::Key_Tab},
    };
    if (const auto it = unshifted.constFind(key); it != unshifted.cend()) {
        KeyActivator under = reported;
        under.key = *it;
        out << under;
    }
    return out;
}

QString CommandDef::label() const {
    const std::optional<BilingualPair> texts = commandLabelTexts(labelKey);
    return texts ? bilingual(texts->en, texts->zh) : labelKey;
}

std::optional<KeyActivator> CommandDef::activator(bool isMac) const {
    if (isMac && macShortcut) return macShortcut;
    return shortcut;
}

std::optional<QString> CommandDef::formatShortcut(bool isMac) const {
    using namespace tessik::detail_command_registry;
    const std::optional<KeyActivator> keys = activator(isMac);
    if (!keys) return std::nullopt;
    QStringList parts;
    if (keys->control) parts << (isMac ? QStringLiteral("⌃") : QStringLiteral("Ctrl"));
    if (keys->alt) parts << (isMac ? QStringLiteral("⌥") : QStringLiteral("Alt"));
    if (keys->shift) parts << (isMac ? QStringLiteral("⇧") : QStringLiteral("Shift"));
    if (keys->meta) parts << (isMac ? QStringLiteral("⌘") : QStringLiteral("Win"));
    parts << keyLabel(keys->key, isMac);
    return parts.join(isMac ? QString() : QStringLiteral("+"));
}

CommandRegistry& CommandRegistry::instance() {
    return InstanceSlot<CommandRegistry>::getOr([] { return std::make_unique<CommandRegistry>(); });
}

void CommandRegistry::registerAll(const QList<CommandDef>& defs) {
    for (const CommandDef& def : defs) {
        const auto it = indexById_.constFind(def.id);
        if (it != indexById_.cend()) {
            defs_[*it] = def;
        } else {
            indexById_.insert(def.id, defs_.size());
            defs_ << def;
        }
    }
}

void CommandRegistry::clear() {
    defs_.clear();
    indexById_.clear();
    handlers_.clear();
    recent_.clear();
}

void CommandRegistry::remove(const QStringList& ids) {
    const QSet<QString> gone(ids.cbegin(), ids.cend());
    defs_.removeIf([&gone](const CommandDef& def) { return gone.contains(def.id); });
    indexById_.clear();
    for (qsizetype i = 0; i < defs_.size(); ++i) indexById_.insert(defs_.at(i).id, i);
    for (const QString& id : ids) handlers_.remove(id);
    recent_.removeIf([&gone](const QString& id) { return gone.contains(id); });
}

QList<CommandDef> CommandRegistry::allCommands() const { return defs_; }

QList<CommandDef> CommandRegistry::byCategory(CommandCategory category) const {
    QList<CommandDef> out;
    for (const CommandDef& def : defs_) {
        if (def.category == category) out << def;
    }
    return out;
}

std::optional<CommandDef> CommandRegistry::find(const QString& id) const {
    const auto it = indexById_.constFind(id);
    if (it == indexById_.cend()) return std::nullopt;
    return defs_.at(*it);
}

void CommandRegistry::bindHandler(const QString& id, std::function<void()> handler) {
    handlers_.insert(id, std::move(handler));
}

bool CommandRegistry::hasHandler(const QString& id) const {
    const auto it = handlers_.constFind(id);
    return it != handlers_.cend() && *it;
}

bool CommandRegistry::execute(const QString& id) {
    const auto it = handlers_.constFind(id);
    if (it == handlers_.cend() || !*it) return false;
    // A copy: the handler may bind or clear while it runs.
    const std::function<void()> handler = *it;
    handler();
    recent_.removeAll(id);
    recent_.prepend(id);
    while (recent_.size() > kRecentLimit) recent_.removeLast();
    return true;
}

bool CommandRegistry::runUnrecorded(const QString& id) {
    const auto it = handlers_.constFind(id);
    if (it == handlers_.cend() || !*it) return false;
    const std::function<void()> handler = *it;
    handler();
    return true;
}

QList<CommandDef> CommandRegistry::recentCommands() const {
    QList<CommandDef> out;
    for (const QString& id : recent_) {
        if (std::optional<CommandDef> def = find(id)) out << *def;
    }
    return out;
}

std::optional<QString> CommandRegistry::getShortcutText(const QString& id) const {
    const std::optional<CommandDef> def = find(id);
    return def ? def->formattedShortcut() : std::nullopt;
}

std::map<KeyActivator, ShortcutBinding> CommandRegistry::buildShortcutBindings(bool isMac) const {
    std::map<KeyActivator, ShortcutBinding> out;
    for (const CommandDef& def : defs_) {
        const std::optional<KeyActivator> keys = def.activator(isMac);
        const auto handler = handlers_.constFind(def.id);
        if (!keys || handler == handlers_.cend() || !*handler) continue;
        out.insert_or_assign(*keys, ShortcutBinding{def.id, def.scope, *handler});
    }
    return out;
}
