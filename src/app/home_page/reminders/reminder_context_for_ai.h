#pragma once
// The vault's reminders as the AI chat hands them to the model: two
// Markdown tables, pending and finished, at most 50 rows in all.
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class NoteEntry;
struct StandaloneReminder;

namespace reminder_ai {

// `standalone` is none while the store is not loaded for the vault.
QString buildContext(const QList<std::shared_ptr<NoteEntry>>& notes, const QList<StandaloneReminder>* standalone,
                     qint64 nowMs);
// One title cell: "|" escaped, line breaks as spaces, cut at 80 + "…".
QString titleCell(const QString& title);

}  // namespace reminder_ai
