#pragma once
// What the tabs and the current note become when notes go to the trash, the
// tab that a restored session opens on, and the trash messages.
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace library {

struct TabsAfter {
    int activeIndex = 0;
    std::optional<int> current;  // index of the tab whose note becomes current; none: no current note
    bool operator==(const TabsAfter&) const = default;
};

// One tab removed from `count` tabs: a tab before the active one shifts it
// left; the active tab is replaced by the one now in its place, or by the new
// last tab; a tab after it changes nothing.
TabsAfter afterTabRemoved(int activeIndex, int removedIndex, int count);
// Several tabs removed at once: the active index is clamped into what remains.
TabsAfter afterTabsRemoved(int activeIndex, const QList<int>& removedIndices, int count);

// The tab a restored session opens on: the stored index when it is in range,
// else the first; a note that is hidden or has its own password gives way to
// the first restored note that is neither.
struct RestoredTab {
    bool hidden = false;
    bool hasNotePassword = false;
};
int restoredActiveIndex(int storedIndex, const QList<RestoredTab>& tabs);

// "Moved to trash", or "Failed to move to trash: 3 moved, 2 failed".
QString trashMessage(int moved, int failed, bool chinese);

}  // namespace library
