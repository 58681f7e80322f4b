#pragma once
// What an action may see and call of the running application for one call:
// the note the caller works on, the selection, the prompt budget and the
// functions into the open editor and the home page. Every callback is
// optional; an action that needs an absent one fails with its own
// "not available" message, so the same action runs in the chat and headless.
#include "models/decoration.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

struct WorkspaceCallbacks {
    std::function<void(QString noteId)> openNote;
    std::function<void(QString markdown)> insertAtCursor;
    std::function<void(QString text)> replaceSelection;
    std::function<void(QStringList tagIds)> setNoteTags;
    std::function<void(QString title)> setNoteTitle;
    std::function<void(QString noteId)> reloadNote;
    std::function<void(QString noteId, QList<Decoration> decorations)> applyDecorations;
    std::function<QCoro::Task<void>()> refreshLibrary;
    std::function<void()> saveDocument;
    // The written file's path; none when cancelled or failed.
    std::function<QCoro::Task<std::optional<QString>>(QString noteId, QString format)> exportNote;
    std::function<QCoro::Task<int>(QString filePath)> importNotes;
    // {"nodes", "edges", "noteRefs"?}; true when the open canvas drew it.
    std::function<QCoro::Task<std::optional<bool>>(Json canvas)> insertCanvas;
    std::function<std::optional<QStringList>()> getCanvasLabels;
    std::function<QString()> getNoteContent;
};

struct WorkspaceContext {
    static constexpr int kDefaultContextCharLimit = 8000;

    std::optional<QString> currentNoteId;
    std::optional<QString> currentNoteTitle;
    std::optional<QString> currentNoteContent;
    std::optional<QString> selectedText;
    int contextCharLimit = kDefaultContextCharLimit;
    std::optional<QString> aiLanguageCode;
    WorkspaceCallbacks callbacks;
};

struct WorkspaceContextExtras {
    int contextCharLimit = WorkspaceContext::kDefaultContextCharLimit;
    std::optional<QString> currentNoteContent;
    std::optional<QString> selectedText;
};

// Copies its arguments unchecked: the executor's required-context check and
// the actions decide what counts as missing.
WorkspaceContext buildWorkspaceContext(WorkspaceCallbacks callbacks, std::optional<QString> currentNoteId,
                                       std::optional<QString> currentNoteTitle,
                                       std::optional<QString> aiLanguageCode, WorkspaceContextExtras extras = {});
