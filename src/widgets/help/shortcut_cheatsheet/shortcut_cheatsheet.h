#pragma once
// The shortcut sheet: every command with keys, by category in collapsible
// sections, in the macOS or the Ctrl form, with a filter.
#include "core/commands/command_registry.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QHash>
#include <QtCore/QVariantList>

class ShortcutCheatsheetDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showShortcutCheatsheet")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY sectionsChanged)
    Q_PROPERTY(bool showMac READ showMac WRITE setShowMac NOTIFY sectionsChanged)
    // [{category, label, icon, count, expanded, rows: [{id, label, caps}]}],
    // only the categories with rows.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)

public:
    explicit ShortcutCheatsheetDialogState(CommandRegistry& registry, QObject* parent = nullptr);

    QString query() const { return query_; }
    void setQuery(const QString& text);
    bool showMac() const { return showMac_; }
    void setShowMac(bool mac);
    QVariantList sections() const;
    bool chinese() const { return interfaceIsChinese(); }

    // The commands of a category the sheet lists for the form and query.
    QList<CommandDef> filteredCommands(CommandCategory category) const;
    // The key caps: one for the macOS form, one per key otherwise.
    static QStringList keyCaps(const CommandDef& def, bool mac);
    Q_INVOKABLE void toggleSection(int category);
    bool expanded(CommandCategory category) const { return expanded_.value(int(category), true); }

    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }
    Q_INVOKABLE void close() { finish(); }

Q_SIGNALS:
    void sectionsChanged();

private:
    CommandRegistry& registry_;
    QString query_;
    // This platform's form first; the other is one click away.
    bool showMac_ = kMacKeyForm;
    QHash<int, bool> expanded_;
};

QCoro::Task<void> showShortcutCheatsheet(QQuickItem* context,
                                         CommandRegistry& registry = CommandRegistry::instance());
