#pragma once
// The notes that link to a note and the notes it links to, read from the
// derived link index (the wiki-link index by title while that is not
// loaded). The pane's footer, the links panel under the page and the
// toolbox's Links tab all list these.
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

namespace links {

struct LinkedNote {
    QString noteId;
    // The listed note's title; the id when the note is not listed.
    QString title;
    // The block of the target note the link points at.
    std::optional<QString> blockId;
    bool exists = false;
    std::shared_ptr<NoteEntry> note;
    // The text around an incoming link.
    std::optional<QString> context;
};

using NoteFinder = std::function<std::shared_ptr<NoteEntry>(const QString& id)>;
// The first listed note of that id.
NoteFinder findInList(QList<std::shared_ptr<NoteEntry>> notes);

// One row per linking note (its first link wins).
QList<LinkedNote> incomingLinks(const QString& noteId, const QString& noteTitle, const NoteFinder& find);
// One row per target note and block; none while the index is not loaded.
QList<LinkedNote> outgoingLinks(const QString& noteId, const NoteFinder& find);

}  // namespace links
