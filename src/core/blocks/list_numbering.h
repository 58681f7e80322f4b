#pragma once
// What ordered and unordered list items show before their text: ordinals
// under the list settings, their numeral texts and the bullet shapes. The
// ordinals of a whole document come from one forward pass, so a long list
// costs one walk per layout rather than one walk back per item.
#include "core/doc_editor/nodes.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

enum class ListBreakBehavior { headingOnly, blockLevelOnly, anyNonList };
enum class OrderedListHierarchyStyle { simple, academic, chinese, numeric, outline };

namespace blocks {

// How an ordinal is written; the editor's items are all arabic.
enum class NumeralStyle { arabic, lowerAlpha, upperAlpha, lowerRoman, upperRoman };

// Upper-case letter A..Z, cycling (27 is A again); decimal for n <= 0.
QString letterOf(qint64 n);
// Upper-case Roman numeral for 1..3999; decimal otherwise.
QString romanOf(qint64 n);
// 一..九十九; decimal outside 1..99.
QString chineseNumeralOf(qint64 n);
QString numeralOf(qint64 n, NumeralStyle style);

// The marker text of an ordered item at nesting level `level` (negative
// reads as 0). `ancestors` are the outline style's ordinals of the levels
// above, outermost first.
QString orderedMarkerText(qint64 ordinal, int level, NumeralStyle numeral, OrderedListHierarchyStyle style,
                          const QList<qint64>& ancestors = {});

enum class BulletShape { filledCircle, hollowCircle, filledSquare, filledTriangle, hollowTriangle };
BulletShape bulletShapeForDepth(int relativeDepth);

// Whether a node that is not a list item ends a numbered list.
bool breaksList(const docedit::DocumentNode& node, ListBreakBehavior behavior);

// The display values of one list item.
struct ListItemOverrides {
    qint64 ordinal = 1;           // ordered items
    QList<qint64> ancestors;      // ordered items at indent > 0 in the outline style
    int relativeDepth = 0;        // unordered items
    bool operator==(const ListItemOverrides&) const = default;
};

// Ordinals, outline ancestors and bullet depths of every list item of the
// nodes, in one pass. `startNumber` answers a node's restart number.
QHash<QString, ListItemOverrides> computeListOverrides(
    const QList<docedit::NodePtr>& nodes, ListBreakBehavior behavior, OrderedListHierarchyStyle style,
    const std::function<std::optional<qint64>(const QString& nodeId)>& startNumber,
    const std::function<NumeralStyle(const docedit::ListItemNode&)>& numeralStyle = {});

}  // namespace blocks
