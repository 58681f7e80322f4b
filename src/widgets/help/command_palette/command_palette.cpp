#include "widgets/help/command_palette/command_palette.h"

#include "core/commands/command_search.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QTimer>

#include <algorithm>

CommandPaletteDialogState::CommandPaletteDialogState(CommandRegistry& registry, QObject* parent)
    : DialogController(DialogTheme::current(), parent), registry_(registry) {
    loadResults();
}

void CommandPaletteDialogState::setQuery(const QString& text) {
    if (text == query_) return;
    query_ = text;
    loadResults();
}

void CommandPaletteDialogState::loadResults() {
    const QString trimmed = query_.trimmed();
    if (!trimmed.isEmpty()) {
        showRecent_ = false;
        results_.clear();
        const QList<ScoredCommand> found = searchCommands(
            registry_.allCommands(), trimmed, [](const CommandDef& def) { return paletteCommandLabel(def.labelKey); });
        for (const ScoredCommand& scored : found) results_ << scored.command;
    } else {
        results_ = registry_.allCommands();
        showRecent_ = !registry_.recentCommands().isEmpty();
    }
    selected_ = 0;
    scrollTarget_ = 0;
    Q_EMIT resultsChanged();
    Q_EMIT selectionChanged();
    Q_EMIT scrollRequested();
}

QVariantMap CommandPaletteDialogState::row(const CommandDef& def) const {
    return {{QStringLiteral("id"), def.id},
            {QStringLiteral("label"), paletteCommandLabel(def.labelKey)},
            {QStringLiteral("icon"), def.icon},
            // The keys as this platform writes them (Ctrl+B off macOS).
            {QStringLiteral("shortcut"), def.formattedShortcut().value_or(QString())},
            {QStringLiteral("available"), registry_.hasHandler(def.id)}};
}

QVariantList CommandPaletteDialogState::results() const {
    QVariantList out;
    out.reserve(results_.size());
    for (const CommandDef& def : results_) out << row(def);
    return out;
}

QVariantList CommandPaletteDialogState::recent() const {
    QVariantList out;
    if (!showRecent_) return out;
    for (const CommandDef& def : registry_.recentCommands()) {
        QVariantMap r = row(def);
        const auto at = std::find_if(results_.cbegin(), results_.cend(), [&](const CommandDef& d) { return d.id == def.id; });
        r.insert(QStringLiteral("resultIndex"), at == results_.cend() ? -1 : int(at - results_.cbegin()));
        out << r;
    }
    return out;
}

QStringList CommandPaletteDialogState::resultIds() const {
    QStringList out;
    for (const CommandDef& def : results_) out << def.id;
    return out;
}

double CommandPaletteDialogState::recentBlockHeight() const {
    if (!showRecent_) return 0;
    const qsizetype n = registry_.recentCommands().size();
    if (n == 0) return 0;
    return 2 * kHeaderHeight + double(n) * kRowHeight + kRecentGap;
}

void CommandPaletteDialogState::setViewportHeight(double h) {
    if (h == viewportHeight_) return;
    viewportHeight_ = h;
    Q_EMIT layoutChanged();
}

bool CommandPaletteDialogState::keyDown(int key, bool autoRepeat) {
    switch (key) {
    case Qt::Key_Down:
        if (!autoRepeat) moveSelection(1);
        return true;
    case Qt::Key_Up:
        if (!autoRepeat) moveSelection(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!autoRepeat && selected_ >= 0 && selected_ < results_.size()) executeCommand(results_.at(selected_).id);
        return true;
    case Qt::Key_Escape:
        if (!autoRepeat) finish();
        return true;
    default: return false;
    }
}

void CommandPaletteDialogState::moveSelection(int delta) {
    if (results_.isEmpty()) return;
    const int next = std::clamp(selected_ + delta, 0, int(results_.size()) - 1);
    if (next != selected_) {
        selected_ = next;
        Q_EMIT selectionChanged();
    }
    ensureVisible();
}

void CommandPaletteDialogState::ensureVisible() {
    if (results_.isEmpty()) return;
    // The recent block stands above the first result, so rows start below it.
    const double block = recentBlockHeight();
    const double contentHeight = block + double(results_.size()) * kRowHeight;
    const double maxExtent = std::max(0.0, contentHeight - viewportHeight_);
    scrollTarget_ = std::clamp(block + selected_ * kRowHeight, 0.0, maxExtent);
    Q_EMIT scrollRequested();
}

void CommandPaletteDialogState::clickCommand(const QString& id) {
    if (!isOpen() || !registry_.hasHandler(id)) return;
    executeCommand(id);
}

void CommandPaletteDialogState::executeCommand(const QString& id) {
    if (!isOpen()) return;
    finish();
    CommandRegistry* registry = &registry_;
    QTimer::singleShot(0, QCoreApplication::instance(), [registry, id] {
        try {
            registry->execute(id);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[CommandPalette]" << id << "failed:" << e.what();
        }
    });
}

QCoro::Task<void> showCommandPalette(QQuickItem* context, CommandRegistry& registry) {
    auto* dialog = new CommandPaletteDialogState(registry);
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    std::function<bool()> read = [] { return true; };
    QFuture<bool> future = dialogResult<bool>(dialog, read, false);
    if (!presentDialog(context, dialog, QStringLiteral("widgets/help/command_palette/CommandPalette.qml"), how)) {
        delete dialog;
        co_return;
    }
    co_await future;
}
