#pragma once
// Steps the whiteboard journeys share: a board put in at the caret with "/",
// made live, and an item read once it has stopped moving.
#include "journeys/journey.h"

#include <functional>
#include <optional>
#include <utility>

namespace journeys::canvas {

// An item that stands where it stood a map before: laid out and not moving.
inline Item atRest(AppRun& app, const QString& name) {
    std::optional<Item> hit, before;
    app.waitUntil(
        [&](const ItemMap& m) {
            before = std::exchange(hit, m.shown(name));
            return hit && before && hit->rect == before->rect && hit->rect.height() > 100;
        },
        name + QStringLiteral(" at rest"), 30000);
    return *hit;
}

// A card of a board shown on screen, by its text (the nth with that text).
inline std::optional<Item> card(const ItemMap& m, const QString& text, int nth = 0) {
    return m.shown(QStringLiteral("canvasNode_") + text, nth);
}

// The card once it stands still (and is `ready`, if asked).
inline Item waitForCard(AppRun& app, const QString& text, const std::function<bool(const Item&)>& ready = {}, int nth = 0) {
    std::optional<Item> hit, before;
    app.waitUntil(
        [&](const ItemMap& m) {
            before = std::exchange(hit, card(m, text, nth));
            return hit && before && hit->rect == before->rect && (!ready || ready(*hit));
        },
        QStringLiteral("the card ") + text);
    return *hit;
}

// A double click on the board's empty space at `at` (in the board) makes a
// card, the text is typed into it, and the card shows it on the board.
inline Item typeNewCard(AppRun& app, const Item& board, QPoint at, const QString& text) {
    app.multiClickAt(board, at, 2);
    app.waitUntil(
        [](const ItemMap& m) {
            for (const Item& i : m.shownWithPrefix(QStringLiteral("canvasNode_")))
                if (i.kind == QLatin1String("editing")) return true;
            return false;
        },
        QStringLiteral("a new card being typed into"));
    app.type(text);
    return waitForCard(app, text);
}

// "/" at the caret and the Whiteboard row, found by typing `filter` (the
// row's name in the journey's language): an empty board where the caret was.
inline void insertBoardWithSlash(AppRun& app, const QString& filter) {
    app.type(QStringLiteral("/"));
    app.waitFor(QStringLiteral("slashMenu"));
    app.type(filter);
    app.click(app.waitFor(QStringLiteral("slashRow_canvas"), [](const Item& i) { return i.rect.height() > 30; }));
    app.waitGone(QStringLiteral("slashRow_canvas"));
}

// The board's preview made live by a double click in its middle.
inline void makeBoardLive(AppRun& app) {
    const Item preview = atRest(app, QStringLiteral("canvasBlockPreview"));
    app.multiClickAt(preview, QPoint(preview.rect.width() / 2, preview.rect.height() / 2), 2);
    atRest(app, QStringLiteral("canvasBlockActive"));
}

}  // namespace journeys::canvas
