#pragma once
// What the header's metadata line, cover area and footer decide without a
// view: which tags and buttons show, the dot colour of a tag, date and count
// texts, the cover paste tests and the cover load's retry delays.
#include "models/note_kind.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <chrono>
#include <optional>

namespace note_header_meta {

// Below this window width the header gets larger targets and fewer chips.
inline constexpr double kNarrowWidth = 500;
inline bool isNarrow(double windowWidth) { return windowWidth < kNarrowWidth; }

bool shouldShowMetadata(bool metaPinned, bool hovering, bool actionsHovered);

// The chips a tag list shows and what its "+K" chip stands for.
struct TagOverflow {
    QStringList shown;
    int hiddenCount = 0;
    QString hiddenNames;  // joined with ", " (the chip's tooltip)
};
// The ordinary list: 3 chips (2 when narrow) until the user expands it.
TagOverflow tagListOverflow(const QStringList& tags, bool narrow, bool showAll);
// The newspaper's compact list: 2 names until expanded.
TagOverflow compactTagListOverflow(const QStringList& tags, bool showAll);

// A dot hue from the name alone, the same in every run.
QColor fallbackTagColor(const QString& name, bool darkTheme);
// The style's colour unless it is nearly grey (HSL saturation below 0.15).
QColor tagDotColor(const std::optional<QColor>& styleColor, const QString& name, bool darkTheme);

// Local date written "MM/dd/yyyy" in both languages.
QString formatCreatedDate(qint64 createdMs);
QString createdTooltip(qint64 createdMs);
QString backlinkTooltip(int count);

QString kindDisplayName(NoteKind kind);
// Material glyph name of the kind's icon.
QString kindIconName(NoteKind kind);

// The buttons of the actions area, in their order.
enum class HeaderAction {
    date,
    lockNote,
    pinNote,
    makeHidden,  // "Visible": the note is shown, a tap hides it
    backlinkBadge,
    unlockNote,
    unpinNote,
    hiddenMarker,
    more,  // narrow: opens the actions sheet
};
struct ActionsAreaInput {
    bool narrow = false;
    bool show = false;  // the metadata line shows
    bool hovering = false;
    bool actionsHovered = false;
    bool hasCreated = false;
    bool hasNp = false;
    bool pinned = false;
    bool hidden = false;
    int backlinkCount = 0;
};
QList<HeaderAction> actionsArea(const ActionsAreaInput& in);

// Rows of the narrow actions sheet, states as they are when it opens.
struct SheetRow {
    QString icon;  // Material glyph name
    QString text;
    enum class Callback { toggleLock, pickDate, togglePin, toggleHidden } callback;
};
QList<SheetRow> narrowActionsSheetRows(bool hasNp, std::optional<qint64> createdMs, bool pinned, bool hidden);

// The cover paste's tests.
bool isImagePath(const QString& text);
bool isImageUrl(const QString& text);

// The wait before the next attempt after failed attempt number i (0-based).
std::chrono::milliseconds coverRetryDelay(int attempt);
inline constexpr std::chrono::milliseconds kCoverLoadLimit{30000};

// A footer badge shows at most 8 characters of a block id.
QString shortBlockId(const QString& blockId);

}  // namespace note_header_meta
