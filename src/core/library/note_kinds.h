#pragma once
// What a note's kind means beyond its stored value: the kind a plain note
// reads as (the library's kind filter), each kind's recommended page style,
// and the per-vault cache of paper colours ("style_hints.json") that lets
// the library colour a note without reading its document.
#include "models/note_kind.h"
#include "models/note_style_override.h"
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

class NoteEntry;

namespace library {

// The kind a note of the plain kind note reads as from its title, tags and
// body; any other stored kind is kept. `chinese` picks the word for today
// ("今天" or "Today") that a journal's first line may start with.
NoteKind effectiveKind(const NoteEntry& note, bool chinese);
// The same over the note's texts (title as stored, tag names, body).
NoteKind effectiveKindOf(NoteKind stored, const QString& title, const QStringList& tagNames, const QString& body,
                         bool chinese);

// Body lines that hold a check box ("- [ ]", "* [x]"), counted the way a
// script engine counts multi-line matches of "^\s*[-*]\s*\[[ xX]\]".
int countCheckBoxLines(const QString& body);
// The title starts with a four-digit year, a separator and a month.
bool isDatedTitle(const QString& title);

// Font colour, paper colour and paper style offered when a note takes the kind.
NoteStyleOverride recommendedStyle(NoteKind kind);

// Note id to "#RRGGBB", in the order the ids were first recorded.
class StyleHints {
public:
    static QString fileName() { return QStringLiteral("style_hints.json"); }

    // The vault's file; an absent, unreadable or malformed file (or one
    // holding a non-text value) gives no hints.
    static StyleHints read(const QString& vaultFolder);
    // One object on one line, no spaces.
    QByteArray toBytes() const;

    std::optional<QString> hintFor(const QString& noteId) const;
    // None removes the note's hint. True when the map changed.
    bool set(const QString& noteId, const std::optional<QString>& colour);
    bool isEmpty() const { return map_.empty(); }

private:
    Json map_ = Json::object();
};

}  // namespace library
