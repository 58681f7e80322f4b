#include "widgets/help/shortcut_cheatsheet/shortcut_cheatsheet.h"

#include "core/commands/command_search.h"

namespace tessik::detail_shortcut_cheatsheet {

QString categoryIcon(CommandCategory category) {
    switch (category) {
    case CommandCategory::file: return QStringLiteral("description");
    case CommandCategory::edit: return QStringLiteral("edit");
    case CommandCategory::format: return QStringLiteral("brush");
    case CommandCategory::insert: return QStringLiteral("add_box");
    case CommandCategory::navigate: return QStringLiteral("explore");
    case CommandCategory::view: return QStringLiteral("visibility");
    case CommandCategory::tag: return QStringLiteral("label");
    case CommandCategory::vault: return QStringLiteral("folder");
    case CommandCategory::help: return QStringLiteral("help_outline");
    }
    return {};
}

}  // namespace tessik::detail_shortcut_cheatsheet

ShortcutCheatsheetDialogState::ShortcutCheatsheetDialogState(CommandRegistry& registry, QObject* parent)
    : DialogController(DialogTheme::current(), parent), registry_(registry) {
    for (CommandCategory c : allCommandCategories()) expanded_.insert(int(c), true);
}

void ShortcutCheatsheetDialogState::setQuery(const QString& text) {
    if (text == query_) return;
    query_ = text;
    Q_EMIT sectionsChanged();
}

void ShortcutCheatsheetDialogState::setShowMac(bool mac) {
    if (mac == showMac_) return;
    showMac_ = mac;
    Q_EMIT sectionsChanged();
}

void ShortcutCheatsheetDialogState::toggleSection(int category) {
    expanded_.insert(category, !expanded_.value(category, true));
    Q_EMIT sectionsChanged();
}

QStringList ShortcutCheatsheetDialogState::keyCaps(const CommandDef& def, bool mac) {
    const std::optional<QString> text = def.formatShortcut(mac);
    if (!text) return {};
    if (mac) return {*text};
    // Split at the joins, not inside a "+" key of its own ("Ctrl++").
    QStringList caps;
    QString cap;
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        if (c == u'+' && !cap.isEmpty()) {
            caps << cap;
            cap.clear();
        } else {
            cap += c;
        }
    }
    if (!cap.isEmpty()) caps << cap;
    return caps;
}

QList<CommandDef> ShortcutCheatsheetDialogState::filteredCommands(CommandCategory category) const {
    QList<CommandDef> out;
    // Not trimmed: " bold" asks for the space too.
    const QString q = query_.toLower();
    for (const CommandDef& def : registry_.byCategory(category)) {
        const std::optional<QString> keys = def.formatShortcut(showMac_);
        if (!keys) continue;
        if (!q.isEmpty()) {
            bool hit = cheatsheetCommandLabel(def.labelKey).toLower().contains(q) || keys->toLower().contains(q);
            for (qsizetype i = 0; !hit && i < def.keywords.size(); ++i) hit = def.keywords.at(i).toLower().contains(q);
            if (!hit) continue;
        }
        out << def;
    }
    return out;
}

QVariantList ShortcutCheatsheetDialogState::sections() const {
    QVariantList out;
    for (CommandCategory category : allCommandCategories()) {
        const QList<CommandDef> commands = filteredCommands(category);
        if (commands.isEmpty()) continue;
        QVariantList rows;
        for (const CommandDef& def : commands) {
            rows << QVariantMap{{QStringLiteral("id"), def.id},
                                {QStringLiteral("label"), cheatsheetCommandLabel(def.labelKey)},
                                {QStringLiteral("caps"), keyCaps(def, showMac_)}};
        }
        out << QVariantMap{{QStringLiteral("category"), int(category)},
                           {QStringLiteral("label"), commandCategoryLabel(category)},
                           {QStringLiteral("icon"), tessik::detail_shortcut_cheatsheet::categoryIcon(category)},
                           {QStringLiteral("count"), int(commands.size())},
                           {QStringLiteral("expanded"), expanded(category)},
                           {QStringLiteral("rows"), rows}};
    }
    return out;
}

QCoro::Task<void> showShortcutCheatsheet(QQuickItem* context, CommandRegistry& registry) {
    auto* dialog = new ShortcutCheatsheetDialogState(registry);
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    std::function<bool()> read = [] { return true; };
    QFuture<bool> future = dialogResult<bool>(dialog, read, false);
    if (!presentDialog(context, dialog, QStringLiteral("widgets/help/shortcut_cheatsheet/ShortcutCheatsheet.qml"), how)) {
        delete dialog;
        co_return;
    }
    co_await future;
}
