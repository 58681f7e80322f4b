#include "core/commands/command_registry.h"

#include "utils/bilingual.h"
#include "utils/instance_slot.h"

#include <memory>

QString CommandDef::title() const { return bilingual(titleEn, titleZh); }

CommandRegistry& CommandRegistry::instance() {
    return InstanceSlot<CommandRegistry>::getOr([] { return std::make_unique<CommandRegistry>(); });
}

void CommandRegistry::clear() {
    defs_.clear();
    handlers_.clear();
}

void CommandRegistry::registerCommand(CommandDef def) {
    const QString id = def.id;
    defs_[id] = std::move(def);
}

std::optional<CommandDef> CommandRegistry::find(const QString& id) const {
    const auto it = defs_.find(id);
    if (it == defs_.end()) return std::nullopt;
    return it->second;
}

QList<CommandDef> CommandRegistry::commands() const {
    QList<CommandDef> out;
    for (const auto& [id, def] : defs_) out << def;
    return out;
}

void CommandRegistry::bindHandler(const QString& id, std::function<void()> handler) {
    handlers_[id] = std::move(handler);
}

bool CommandRegistry::hasHandler(const QString& id) const {
    const auto it = handlers_.find(id);
    return it != handlers_.end() && it->second;
}

bool CommandRegistry::run(const QString& id) const {
    const auto it = handlers_.find(id);
    if (it == handlers_.end() || !it->second) return false;
    // A copy: the handler may bind again while it runs.
    const std::function<void()> handler = it->second;
    handler();
    return true;
}

QList<std::pair<QString, QString>> CommandRegistry::buildShortcutBindings() const {
    QList<std::pair<QString, QString>> out;
    for (const auto& [id, def] : defs_) {
        if (def.activator().isEmpty() || !hasHandler(id)) continue;
        out << std::pair{def.activator(), id};
    }
    return out;
}

void initializeCommands() {
    CommandRegistry& r = CommandRegistry::instance();
    r.clear();
    const QString editor = QStringLiteral("editor");
    const QString view = QStringLiteral("view");
    // The page zoom commands have no keys of their own: Ctrl+wheel and the
    // status row's control zoom the page.
    r.registerCommand({QStringLiteral("editor.pageZoomIn"), editor, QStringLiteral("Zoom In Page"),
                       QStringLiteral("放大页面"), {}, {}});
    r.registerCommand({QStringLiteral("editor.pageZoomOut"), editor, QStringLiteral("Zoom Out Page"),
                       QStringLiteral("缩小页面"), {}, {}});
    r.registerCommand({QStringLiteral("editor.pageZoomReset"), editor, QStringLiteral("Reset Page Zoom"),
                       QStringLiteral("重置页面缩放"), {}, {}});
    r.registerCommand({QStringLiteral("editor.togglePenMode"), editor, QStringLiteral("Toggle Pen Mode"),
                       QStringLiteral("切换手写模式"), QStringLiteral("Ctrl+Shift+I"), {}});
    r.registerCommand({QStringLiteral("view.toggleToolbox"), view, QStringLiteral("Toggle Toolbox"),
                       QStringLiteral("切换工具箱"), QStringLiteral("Ctrl+;"), {}});
}
