#include "services/notifications/reminder_store.h"

ReminderStore& ReminderStore::instance() {
    static ReminderStore store;
    return store;
}
