#pragma once
// A tag dropped on another tag's row or on the root bar: a move (the target
// becomes its only manual parent), a membership with Control or Command held
// at the drop (the target goes first among its parents), or top-level (no
// manual parents). Refusals change nothing and are shown in a snack bar.
#include "ui/tag_center/widgets/tag_action_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tag_center {

inline constexpr int kDropSnackMs = 2000;
inline constexpr int kCycleSnackMs = 4000;

// Saves after a change, then calls `onDone`, then shows the message while the
// view is mounted. A tag the graph no longer holds is ignored silently.
QCoro::Task<void> handleTagDrop(TagActionContext context, QString tagId, std::optional<QString> targetId,
                                std::function<void()> onDone, bool appendMode = false);

// Whether `draggedId` is among the manual ancestors of `targetId`.
bool isManualAncestor(const TagServiceV2& store, const QString& draggedId, const QString& targetId);
// The row's accept test at entry, with the key state of the last move over it.
bool rowAcceptsTag(const TagServiceV2& store, const QString& draggedId, const QString& rowTagId, bool ctrlHeld);

QString madeRootText(const QString& tagId);
QString addedToText(const QString& tagId, const QString& targetId);
QString alreadyMemberText(const QString& targetId);
QString cycleText();

}  // namespace tag_center
