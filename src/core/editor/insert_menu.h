#pragma once
// The blocks the insert menu offers (the slash menu shows them), how a typed
// query narrows them, and the actions the editor pane hands in for them.
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

struct InsertMenuItem {
    QString id;
    QString icon;
    QString labelEn;
    QString labelZh;
    // A gap follows this item in the unfiltered list.
    bool endsGroup = false;
    // The label in the interface's language.
    QString label() const;
};

// All fourteen, in menu order.
const QList<InsertMenuItem>& kInsertMenuItems();

// Trimmed, lower-cased query; matches the lower-cased label in use or the id.
// An empty query gives every item.
QList<InsertMenuItem> filterInsertMenuItems(const QString& query);

// One optional action per insert menu id, filled by the editor pane.
struct InsertMenuActions {
    using Action = std::function<void()>;
    Action link, image, codeInline, hr, table, fenceCode, quote, fold, attach, math, diagram, canvas, inkCanvas,
        decoration;
    // Empty for an id without an action or an unknown id.
    Action forId(const QString& id) const;
};
