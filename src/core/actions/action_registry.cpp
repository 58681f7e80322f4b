#include "core/actions/action_registry.h"

void ActionRegistry::registerAll(const ActionSet& defs) {
    for (const ActionDefPtr& def : defs) {
        if (!def) continue;
        if (!byName_.contains(def->name)) order_ << def->name;
        byName_.insert(def->name, def);
    }
}

ActionSet ActionRegistry::allActions() const {
    ActionSet out;
    out.reserve(order_.size());
    for (const QString& name : order_) out << byName_.value(name);
    return out;
}

ActionSet ActionRegistry::mcpExposedActions() const {
    ActionSet out;
    for (const QString& name : order_) {
        const ActionDefPtr def = byName_.value(name);
        if (def->mcpExposed) out << def;
    }
    return out;
}
