#pragma once
// A slide deck as a deck block stores it ("content" -> "deck_data"). Reading
// checks the type of every stored key, so a deck that arrives from outside
// (the model, an Agent API client) is refused whole rather than half read.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct DeckBullet {
    QString text;
    int level = 0;

    // Throws TypeError when a key holds a value of the wrong JSON type.
    static DeckBullet fromJson(const Json& obj);
    // A trimmed non-empty text or an object with a non-blank text; none
    // for anything else.
    static std::optional<DeckBullet> fromAny(const Json& value);
    Json toJson() const;
};

struct DeckMedia {
    QString resourceId;
    std::optional<QString> mime;
    std::optional<QString> caption;
    QString fit = QStringLiteral("contain");

    static DeckMedia fromJson(const Json& obj);
    Json toJson() const;
};

struct DeckEmphasis {
    QString value;
    std::optional<QString> label;

    static DeckEmphasis fromJson(const Json& obj);
    Json toJson() const;
};

struct DeckSlide {
    QString id;
    QString layout = QStringLiteral("bullets");
    QString title;
    std::optional<QString> subtitle;
    QList<DeckBullet> bullets;
    std::optional<QString> body;
    std::optional<DeckEmphasis> emphasis;
    std::optional<DeckMedia> media;
    std::optional<Json> table;
    QString speakerNotes;
    QStringList sourceNoteIds;
    QStringList sourceBlockIds;

    static DeckSlide fromJson(const Json& obj);
    Json toJson() const;
};

struct DeckSpec {
    int version = 1;
    QString title;
    std::optional<QString> subtitle;
    QString theme = QStringLiteral("editorial");
    QString aspectRatio = QStringLiteral("16:9");
    std::optional<QString> audience;
    QList<DeckSlide> slides;

    // Throws TypeError when a key holds a value of the wrong JSON type;
    // entries of "slides" that are not objects are skipped.
    static DeckSpec fromJson(const Json& obj);
    Json toJson() const;
};

// A table's "rows" list, changed in place. Rows that are not lists stay
// as they are and count as empty; indexes out of range change nothing, and
// the last row and the last column are never removed.
Json newDeckTable();
int deckTableColumnCount(const Json& rows);
void addDeckTableRow(Json& rows);
void addDeckTableColumn(Json& rows);
void removeDeckTableRow(Json& rows, int index);
void removeDeckTableColumn(Json& rows, int index);
// Sets a cell, extending a short row with empty cells up to it; a row that
// is not a list takes nothing. False when nothing was stored.
bool setDeckTableCell(Json& rows, int row, int column, const QString& text);

// Moves a slide to a drop gap (0 … count, counted before the move) and
// returns where it now stands; a start outside the list changes nothing
// and is returned as it came.
int reorderDeckSlides(QList<DeckSlide>& slides, int from, int to);

namespace deck_layouts {
// The nine layouts a slide may have.
const QStringList& all();
// The layouts that must carry content (and so speaker notes).
bool isContent(const QString& layout);
}  // namespace deck_layouts
