#pragma once
// The actions one client may call, by name, in the order they were
// registered. Registering a name again replaces its definition in place.
#include "core/actions/action_model.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

class ActionRegistry {
public:
    void registerAll(const ActionSet& defs);
    ActionDefPtr get(const QString& name) const { return byName_.value(name); }
    ActionSet allActions() const;
    // Every registered action: the chat offers all of them to its agent.
    ActionSet aiVisibleActions() const { return allActions(); }
    ActionSet mcpExposedActions() const;

private:
    QList<QString> order_;
    QHash<QString, ActionDefPtr> byName_;
};
