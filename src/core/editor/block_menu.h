#pragma once
// The small menu a block opens for itself (an image, a drawing): its items
// and where the card goes in the overlay. What an id does is the block's.
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <optional>

struct BlockMenuItem {
    QString id;
    QString icon;
    QString label;
    bool enabled = true;
    // Destructive: drawn in red.
    bool danger = false;
    // Only a separator; the other fields stay empty.
    bool divider = false;
    // Short text at the right end, such as a check mark on the current choice.
    std::optional<QString> trailing{};

    static BlockMenuItem separator() { return {{}, {}, {}, false, false, true, std::nullopt}; }
    bool operator==(const BlockMenuItem&) const = default;
};

namespace block_menu {

inline constexpr double kWidth = 220;
inline constexpr double kRowHeight = 34;
inline constexpr double kSeparatorHeight = 9;
inline constexpr double kPadding = 4;
inline constexpr double kEdge = 8;
inline constexpr unsigned kDangerRgb = 0xFFE53935;

struct Placement {
    // The card in overlay coordinates, its height already limited.
    QRectF box;
    // The tallest the card may be; a longer list scrolls inside it.
    double heightLimit = 0;
    bool scrolls = false;
};

// The content height of the items, padding included.
double contentHeight(const QList<BlockMenuItem>& items);
// The card at `at` (overlay coordinates) in an overlay of `overlay` size:
// moved left or up to stay inside it, never closer than 8 to its edges.
Placement place(const QList<BlockMenuItem>& items, QPointF at, QSizeF overlay);

}  // namespace block_menu
