#include "core/library/trash_rules.h"

#include <algorithm>

namespace library {

TabsAfter afterTabRemoved(int activeIndex, int removedIndex, int count) {
    const int left = count - 1;
    if (left <= 0) return {0, std::nullopt};
    if (removedIndex < activeIndex) return {activeIndex - 1, activeIndex - 1};
    if (removedIndex == activeIndex) {
        const int next = std::min(removedIndex, left - 1);
        return {next, next};
    }
    return {activeIndex, activeIndex};
}

TabsAfter afterTabsRemoved(int activeIndex, const QList<int>& removedIndices, int count) {
    int removed = 0;
    for (int i : removedIndices) removed += (i >= 0 && i < count) ? 1 : 0;
    const int left = count - removed;
    if (left <= 0) return {0, std::nullopt};
    const int active = std::clamp(activeIndex, 0, left - 1);
    return {active, active};
}

int restoredActiveIndex(int storedIndex, const QList<RestoredTab>& tabs) {
    int active = storedIndex >= 0 && storedIndex < tabs.size() ? storedIndex : 0;
    if (tabs.isEmpty()) return 0;
    const RestoredTab& t = tabs.at(active);
    if (!t.hidden && !t.hasNotePassword) return active;
    for (int i = 0; i < tabs.size(); ++i) {
        if (!tabs.at(i).hidden && !tabs.at(i).hasNotePassword) return i;
    }
    return active;
}

QString trashMessage(int moved, int failed, bool chinese) {
    if (failed <= 0) return chinese ? QStringLiteral("已移到回收站") : QStringLiteral("Moved to trash");
    const QString counts = QStringLiteral("%1 moved, %2 failed").arg(moved).arg(failed);
    return (chinese ? QStringLiteral("移动到回收站失败：") : QStringLiteral("Failed to move to trash: ")) + counts;
}

}  // namespace library
