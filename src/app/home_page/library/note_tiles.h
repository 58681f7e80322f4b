#pragma once
// What one row of the library shows for a note: the title and excerpt with
// the search matches marked, the tag chips, the leading badge and its
// markers, and the time or semantic score at the end. Computed from the
// entry and the explorer's state on every refresh; the QML rows only draw it.
#include "core/library/library_search.h"
#include "models/note_kind.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class NoteEntry;

namespace note_tiles {

struct Context {
    // The search field's text as typed (the highlight text) and its query.
    QString searchText;
    QString query;
    QString currentFile;
    library::SearchHits hits;
    // Semantic hits; scores are shown only while embeddings are available.
    QList<library::SemanticHit> semantic;
    bool semanticAvailable = false;
    bool chinese = false;
    QString highlightColor = QStringLiteral("#FFEB3B");
    QDateTime now;
    // The derived index's plain text of a note, when it has one.
    std::function<std::optional<QString>(const QString& noteId)> indexText;
    // The multi-selection and the short highlight after a range selection.
    bool multiSelect = false;
    // The icon colours follow the note's paper colour on the theme.
    bool dark = false;
    std::function<QString(const NoteEntry& note)> paperHexOf;
    QSet<QString> selectedFiles;
    QSet<QString> flashFiles;
    // An unresolved sync conflict of the note's file.
    std::function<bool(const QString& file)> hasConflict;
    bool searching() const { return !query.isEmpty(); }
};

struct Tile {
    QString title;
    // Rich text with the matches marked; empty when nothing is marked.
    QString titleHtml;
    QString excerpt;
    QString excerptHtml;
    QStringList tags;  // at most three
    int tagOverflow = 0;
    QString icon;
    // "primary", "tertiary" for a tinted task status; "" for paper colours.
    QString iconTint;
    // Without a tint: the icon and disc colours ("#AARRGGBB") from the
    // note's paper; empty when it has none that parses (theme colours then).
    QString iconColor;
    QString badgeColor;
    bool pinned = false;
    bool locked = false;
    bool hidden = false;
    // "urgent", "high" or "".
    QString priorityDot;
    bool completed = false;
    bool current = false;
    bool selected = false;
    bool flashed = false;
    bool conflict = false;
    QString timeText;
    // "87%" for a semantic hit, else "".
    QString scoreText;
};

enum class Kind { note, title };

// The note tile (flat list) or the one-line title tile.
Tile build(const NoteEntry& note, const Context& ctx, Kind kind, const QString& hideTag = {});

// `text` with each case-insensitive occurrence of `highlight` (as typed,
// untrimmed) on the highlight colour; empty when the highlight is blank.
QString highlightHtml(const QString& text, const QString& highlight, const QString& color);

// Today's time "HH:mm", this year's date "MM-dd", older ones "yyyy-MM-dd".
QString absoluteTime(qint64 ms, const QDateTime& now);
// The Material icon name of each note kind.
QString kindIcon(NoteKind kind);

// Notes of a combined keyword and semantic search split into their two
// sections, each in the order given.
struct Sections {
    QList<int> keyword;
    QList<int> semantic;
};
Sections splitSections(const QStringList& noteIds, const QSet<QString>& keywordHitIds);

// The tiles of a list's rows, each built when its row is first read. A
// note's entry says only by `changed` that the index took a save's text
// after the list was refreshed for it: its built tiles are then dropped and
// their rows reported, to be read again.
class HeardTiles {
public:
    explicit HeardTiles(std::function<void(int row)> rowChanged);
    ~HeardTiles();
    HeardTiles(const HeardTiles&) = delete;
    HeardTiles& operator=(const HeardTiles&) = delete;

    const Tile& at(int row, const NoteEntry& note, const Context& ctx, Kind kind);
    // Every tile and every listener, for a list whose rows are new.
    void clear();

private:
    struct Built {
        Tile tile;
        const NoteEntry* note = nullptr;
    };
    void noteChanged(const NoteEntry* note);

    std::function<void(int)> rowChanged_;
    QHash<int, Built> built_;
    QSet<const NoteEntry*> heard_;
    QMetaObject::Connection listening_;
};

}  // namespace note_tiles
