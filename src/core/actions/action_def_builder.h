#pragma once
// Small helpers for writing action definitions.
#include "core/actions/action_model.h"

namespace action_defs {

inline ActionParam param(const QString& name, ActionParamType type, bool required, const QString& description) {
    ActionParam p;
    p.name = name;
    p.type = type;
    p.required = required;
    p.description = description;
    return p;
}

inline ActionParam enumParam(const QString& name, bool required, const QString& description, QStringList values) {
    ActionParam p = param(name, ActionParamType::enum_, required, description);
    p.enumValues = std::move(values);
    return p;
}

// The preview function of a definition whose text depends only on the call.
template <typename Fn>
ActionPreviewFn previewOf(Fn fn) {
    return [fn](Json params, WorkspaceContext context) -> QCoro::Task<ActionPreview> {
        co_return ActionPreview{fn(params, context)};
    };
}

}  // namespace action_defs
