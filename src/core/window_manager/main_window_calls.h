#pragma once
// The main window's answers to its sub-windows' calls. A sub-window opens
// no vault: it reads and writes notes through these, so every argument is
// checked before it reaches the vault, and what concerns the home page
// (the library, tabs, the window, the presenter console) goes through hooks
// the home page gives.
#include "services/window_channel/window_channel.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <optional>

class FileService;
class NoteService;

class MainWindowCalls {
public:
    struct Hooks {
        // "att://…" links from a sub-window.
        std::function<void(const QString& url)> openAttachmentLink;
        // Any other text that is no web link: a wiki-link target.
        std::function<void(const QString& target)> openWikiLink;
        // The title of the first library note with this id.
        std::function<std::optional<QString>(const QString& noteId)> noteTitle;
        // Opens the first library note with this id in a tab; false when none.
        std::function<void(const QString& noteId)> navigateToNote;
        std::function<void()> focusMainWindow;
        std::function<void(const QString& noteId, int index)> applyConsoleIndex;
        std::function<void(const QString& noteId)> presentationClosed;
        // The note id of a title or alias (the note resolver by default).
        std::function<std::optional<QString>(const QString& title)> resolveNoteId;
        // The one note whose attachments that window may read (a slides
        // window's deck note); none: the window may read any note's.
        std::function<std::optional<QString>(int windowId)> attachmentNoteOf;
    };

    MainWindowCalls(NoteService& notes, FileService& files, Hooks hooks = {});

    // Answers every method below on `incoming` (the handlers of all
    // sub-windows' calls).
    void install(WindowChannel& incoming);
    // One call, as `install` answers it; "Unknown method: …" for others.
    QCoro::Task<Json> handle(QString method, Json args);

    // "slide_index_changed": an integer, the number in a text, else 0.
    static int parseSlideIndex(const Json& value);
    // Whether a sub-window may have the text opened by the system: http and
    // https links only.
    static bool isWebLink(const QString& url);

private:
    QCoro::Task<Json> decryptNote(Json args);
    QCoro::Task<Json> encryptNote(Json args);
    QCoro::Task<Json> primaryJsonExists(Json args);
    QCoro::Task<Json> openLink(Json args);
    // A valid note id from the arguments; ArgumentError otherwise.
    static QString noteIdArg(const Json& args);
    // StateError "FileService not initialized" without an open vault.
    void requireVault() const;

    NoteService& notes_;
    FileService& files_;
    Hooks hooks_;
    // The note store's and file service's own handlers, called once the
    // arguments passed the checks.
    QHash<QString, WindowChannel::Handler> delegates_;
};

namespace main_window_calls_errors {
// The note needs its password, which the main window has not cached.
StateError notePasswordNotCached();
}
