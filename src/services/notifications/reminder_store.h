#pragma once
// The vault's standalone reminders (those not tied to a note). The agenda
// that creates them is not built yet, so the store holds none and says it is
// not loaded for a vault.
#include <QtCore/QList>
#include <QtCore/QString>

struct StandaloneReminder {
    QString id;
    qint64 startMs = 0;
};

class ReminderStore {
public:
    static ReminderStore& instance();

    bool loadedForVault() const { return false; }
    // The reminders whose status is active.
    QList<StandaloneReminder> listPending() const { return {}; }
};
