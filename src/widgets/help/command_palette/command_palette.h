#pragma once
// The command palette: type a few letters, pick a command with the arrows
// and Enter or a click, and it runs. The only way commands enter the
// registry's recent list.
#include "core/commands/command_registry.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>

class CommandPaletteDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showCommandPalette")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY resultsChanged)
    // [{id, label, icon, shortcut, available}] in rank order.
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    // The same rows for the recent block, each with the index of its
    // command among the results; empty while a query is typed.
    Q_PROPERTY(QVariantList recent READ recent NOTIFY resultsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(double recentBlockHeight READ recentBlockHeight NOTIFY resultsChanged)
    // Where the list should scroll to keep the selection in view.
    Q_PROPERTY(double scrollTarget READ scrollTarget NOTIFY scrollRequested)
    // Set by the view: the height of the results list.
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)

public:
    static constexpr double kRowHeight = 56;
    static constexpr double kHeaderHeight = 28;
    static constexpr double kRecentGap = 8;
    static constexpr double kMaxWidth = 560;
    static constexpr double kMaxHeight = 480;

    explicit CommandPaletteDialogState(CommandRegistry& registry, QObject* parent = nullptr);

    QString query() const { return query_; }
    void setQuery(const QString& text);
    QVariantList results() const;
    QVariantList recent() const;
    int selectedIndex() const { return selected_; }
    double recentBlockHeight() const;
    double scrollTarget() const { return scrollTarget_; }
    double viewportHeight() const { return viewportHeight_; }
    void setViewportHeight(double h);
    bool chinese() const { return interfaceIsChinese(); }
    // The ids of the results, in order.
    QStringList resultIds() const;

    // Arrow Up/Down, Enter and Escape; a held key's repeats do nothing.
    // True when the key was the palette's.
    Q_INVOKABLE bool keyDown(int key, bool autoRepeat = false);
    // A click on a tile: runs it when a handler is bound.
    Q_INVOKABLE void clickCommand(const QString& id);

    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }

Q_SIGNALS:
    void resultsChanged();
    void selectionChanged();
    void scrollRequested();

private:
    void loadResults();
    void moveSelection(int delta);
    void ensureVisible();
    // Closes first; the command runs once the key or click is handled.
    void executeCommand(const QString& id);
    QVariantMap row(const CommandDef& def) const;

    CommandRegistry& registry_;
    QString query_;
    QList<CommandDef> results_;
    bool showRecent_ = true;
    int selected_ = 0;
    double scrollTarget_ = 0;
    double viewportHeight_ = kMaxHeight;
};

// Opens the palette over the window of `context`; done when it closes.
QCoro::Task<void> showCommandPalette(QQuickItem* context, CommandRegistry& registry = CommandRegistry::instance());
