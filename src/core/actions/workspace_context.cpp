#include "core/actions/workspace_context.h"

WorkspaceContext buildWorkspaceContext(WorkspaceCallbacks callbacks, std::optional<QString> currentNoteId,
                                       std::optional<QString> currentNoteTitle,
                                       std::optional<QString> aiLanguageCode, WorkspaceContextExtras extras) {
    WorkspaceContext c;
    c.currentNoteId = std::move(currentNoteId);
    c.currentNoteTitle = std::move(currentNoteTitle);
    c.currentNoteContent = std::move(extras.currentNoteContent);
    c.selectedText = std::move(extras.selectedText);
    c.contextCharLimit = extras.contextCharLimit;
    c.aiLanguageCode = std::move(aiLanguageCode);
    c.callbacks = std::move(callbacks);
    return c;
}
