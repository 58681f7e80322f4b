#pragma once
// The list offered while a wiki link is typed: what the text before the caret
// asks for, the heading and block entries of a note, and where the list goes.
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace links {

// One block of a note offered for linking.
struct NoteBlockInfo {
    QString blockId;
    QString preview;
    // "paragraph", "heading" (maybe with its level), "code", "list", …
    QString kind;
    std::optional<QString> headingText;
};

struct WikiCompletion {
    QString target;
    QString display;
    QString label;
    std::optional<QString> kind;  // none for note titles
    bool operator==(const WikiCompletion&) const = default;
};

// What the (at most 50) characters before the caret ask for.
struct WikiTrigger {
    enum class Kind { brackets, hash };
    Kind kind = Kind::brackets;
    // brackets: offset of the "[[" in the window; hash: offset of the "#".
    int at = 0;
    // brackets: the typed query; hash: the text after "#" (or "#^").
    QString query;
    bool blockMode = false;  // "#^"
};
inline constexpr int kWikiTriggerWindow = 50;
std::optional<WikiTrigger> matchWikiTrigger(const QString& window);

// Heading entries (or every block in block mode) of a note, filtered by the
// query against the shown text.
QList<WikiCompletion> buildInlineWikiCompletions(bool blockMode, const QList<NoteBlockInfo>& blocks,
                                                 const QString& noteTitle, bool isOpenNote, const QString& query);

// What a pane offers for a typed wiki-link query: without "#", the known
// titles (in their order) that contain the query, case ignored; with "#",
// every heading of the note named before it, as "title#heading".
QStringList queryWikiLinkTargets(const QStringList& titles, const QString& query,
                                 const std::function<QStringList(const QString& title)>& headingsOf);

// Material icon name for a block kind; empty for note titles.
QString wikiCompletionIcon(const std::optional<QString>& kind);

inline constexpr double kWikiRowHeight = 56;
inline constexpr double kWikiListMaxHeight = 260;
inline constexpr double kWikiListWidth = 360;
// The list's box in overlay coordinates for a caret line box (same
// coordinates, scroll applied) in an overlay of `overlay` size.
QRectF placeWikiCompletionList(const QRectF& caret, const QSizeF& overlay, int entries, bool loading);

// The scroll position that keeps row `index` in view.
double scrollToWikiRow(int index, double scroll, double viewport);

}  // namespace links
