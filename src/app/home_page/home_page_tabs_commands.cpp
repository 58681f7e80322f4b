// The editor commands of the command registry, run on the active pane.
#include "app/home_page/home_page_tabs.h"

#include "core/commands/command_registry.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

void HomePageTabs::bindEditorCommands() {
    CommandRegistry& registry = CommandRegistry::instance();
    QPointer<HomePageTabs> self(this);
    const auto onActive = [self](void (*command)(EditorPaneState&)) {
        return [self, command] {
            if (!self) return;
            if (EditorPaneState* pane = self->activeEditor()) command(*pane);
        };
    };
    registry.bindHandler(QStringLiteral("editor.pageZoomIn"), onActive([](EditorPaneState& p) { p.pageZoomIn(); }));
    registry.bindHandler(QStringLiteral("editor.pageZoomOut"), onActive([](EditorPaneState& p) { p.pageZoomOut(); }));
    registry.bindHandler(QStringLiteral("editor.pageZoomReset"), onActive([](EditorPaneState& p) { p.pageZoomReset(); }));
    registry.bindHandler(QStringLiteral("editor.togglePenMode"), onActive([](EditorPaneState& p) { p.togglePenMode(); }));
    registry.bindHandler(QStringLiteral("view.toggleToolbox"), onActive([](EditorPaneState& p) {
                             if (p.isWysiwyg()) p.toolbox()->toggle();
                         }));
    Q_EMIT commandsBound();
}

QVariantList HomePageTabs::commandShortcuts() const {
    QVariantList out;
    for (const auto& [keys, id] : CommandRegistry::instance().buildShortcutBindings()) {
        out << QVariantMap{{QStringLiteral("keys"), keys}, {QStringLiteral("id"), id}};
    }
    return out;
}

bool HomePageTabs::runCommand(const QString& id) { return CommandRegistry::instance().run(id); }
