// navigate_to_note: opens a note through the editor's callback.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"

namespace tessik::detail_navigate_actions {

QCoro::Task<ActionResult> navigateToNote(Json params, WorkspaceContext context) {
    const QString noteId = action_params::textOr(params, "noteId");
    if (noteId.isEmpty()) co_return ActionResult::failure(QStringLiteral("noteId is required."));
    if (!context.callbacks.openNote) co_return ActionResult::failure(QStringLiteral("Navigation not available."));
    context.callbacks.openNote(noteId);
    co_return ActionResult::ok(ActionResultType::simple, Json{{"noteId", json::toStd(noteId)}},
                               QStringLiteral("Navigated to note."));
}

}  // namespace tessik::detail_navigate_actions

const ActionSet& navigateActions() {
    static const ActionSet set = [] {
        auto d = std::make_shared<ActionDef>();
        d->name = QStringLiteral("navigate_to_note");
        d->description = QStringLiteral("Open a specific note in the editor.");
        d->category = ActionCategory::navigate;
        d->params = {action_defs::param(QStringLiteral("noteId"), ActionParamType::string, true,
                                        QStringLiteral("The note ID to navigate to"))};
        d->execute = tessik::detail_navigate_actions::navigateToNote;
        return ActionSet{d};
    }();
    return set;
}
