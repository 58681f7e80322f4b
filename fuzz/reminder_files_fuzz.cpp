// What reaches the reminder side from outside: a standalone reminder's file
// (by sync or the Agent API), the history and receipts files, and the payload
// a tapped notification hands back. The first byte picks the reader.
#include "services/notifications/delivery_receipt_store.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/reminder_history_service.h"
#include "services/notifications/reminder_store.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size == 0) return 0;
    const int reader = data[0] % 4;
    const QByteArray body = bytesOf(data + 1, size - 1);
    if (reader == 3) {
        const ReminderPayload p = NotificationService::parsePayload(QString::fromUtf8(body));
        // Anything but the standalone object is a note id, the whole text.
        if (p.type != u"standalone" && !p.noteId && !body.startsWith('{')) std::abort();
        return 0;
    }
    const std::optional<Json> json = json::parse(QString::fromUtf8(body));
    if (!json) return 0;
    refusalsAllowed([&] {
        if (reader == 0) {
            const StandaloneReminder r = StandaloneReminder::fromJson(*json);
            // What is read is written back the same.
            if (StandaloneReminder::fromJson(r.toJson()).toJson() != r.toJson()) std::abort();
            // A hostile rule or exception list still ends.
            const auto next = r.nextUpcoming(1'900'000'000'000);
            if (next && next->dueMs <= 1'900'000'000'000) std::abort();
            (void)isValidReminderId(r.id);
        } else if (reader == 1) {
            if (!json->is_array()) return;
            for (const Json& e : *json) ReminderHistoryEntry::fromJson(e).toJson();
        } else {
            if (!json->is_array()) return;
            for (const Json& e : *json) {
                const DeliveryReceipt r = DeliveryReceipt::fromJson(e);
                if (DeliveryReceipt::fromJson(r.toJson()).key.key() != r.key.key()) std::abort();
            }
        }
    });
    return 0;
}
