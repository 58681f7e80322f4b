// The reminder routes and a note's reminder set through a note update: both
// are standalone reminders of the vault's reminder store.
#include "core/agent_api/agent_api_controller.h"

#include "core/agent_api/agent_api_values.h"
#include "models/note_model.h"
#include "services/notifications/reminder_numbers.h"
#include "services/notifications/reminder_store.h"
#include "services/notifications/system_notification_scheduler.h"
#include "utils/errors.h"
#include "utils/input_sanitizer.h"

#include <QtCore/QDateTime>
#include <QtCore/QUuid>

#include <cmath>

namespace tessik::detail_agent_api_reminders {

namespace v = agent_api_values;

Json optText(const std::optional<QString>& t) { return t ? Json(json::toStd(*t)) : Json(); }

Json reminderToJson(const StandaloneReminder& r) {
    Json o = Json::object();
    o["id"] = json::toStd(r.id);
    o["title"] = json::toStd(r.title);
    o["description"] = optText(r.description);
    o["startAt"] = json::toStd(v::isoLocalMs(r.startMs));
    if (r.endMs) o["endAt"] = json::toStd(v::isoLocalMs(*r.endMs));
    o["isAllDay"] = r.isAllDay;
    Json alerts = Json::array();
    for (int a : r.alertsBefore) alerts.push_back(a);
    o["alertsBefore"] = std::move(alerts);
    o["linkedNoteId"] = optText(r.linkedNoteId);
    o["linkedNoteTitle"] = optText(r.linkedNoteTitleSnapshot);
    o["status"] = r.status == ReminderStatus::completed   ? "completed"
                  : r.status == ReminderStatus::dismissed ? "dismissed"
                                                          : "active";
    o["color"] = optText(r.color);
    o["createdMs"] = r.createdMs;
    o["updatedMs"] = r.updatedMs;
    return o;
}

std::optional<QList<int>> alertsOf(const Json& body) {
    auto it = body.find("alertsBefore");
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (!it->is_array()) throw TypeError(QStringLiteral("\"alertsBefore\" must be a list of numbers"), QStringLiteral("“alertsBefore”必须是数字列表"));
    QList<int> out;
    for (const Json& a : *it) {
        // A number no minute count can hold is refused, not converted.
        const std::optional<qint64> minutes = reminder_numbers::whole(a, reminder_numbers::kIntLimit);
        if (!minutes) throw TypeError(QStringLiteral("\"alertsBefore\" must be a list of numbers"), QStringLiteral("“alertsBefore”必须是数字列表"));
        out << int(*minutes);
    }
    return out;
}

Json notReady() { return v::error(QStringLiteral("Reminder store not ready"), 503); }

// What the client changed reaches the desktop's schedule too.
void rescheduled() { SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("agent_api")); }

}  // namespace tessik::detail_agent_api_reminders

QCoro::Task<Json> AgentApiController::handleListReminders(AgentApiRequestPtr request, AgentApiParams params) {
    namespace d = tessik::detail_agent_api_reminders;
    Q_UNUSED(request);
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    const ReminderStore& store = ReminderStore::instance();
    Json list = Json::array();
    if (store.loadedForVault()) {
        for (const StandaloneReminder& r : store.listAll()) list.push_back(d::reminderToJson(r));
    }
    const size_t count = list.size();
    co_return Json{{"reminders", std::move(list)}, {"count", count}};
}

QCoro::Task<Json> AgentApiController::handleCreateReminder(AgentApiRequestPtr request, AgentApiParams params) {
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
    const Json body = co_await bodyOf(request);
    Json out = co_await createReminderFromBody(body);
    co_return out;
}

QCoro::Task<Json> AgentApiController::createReminderFromBody(Json body) {
    namespace d = tessik::detail_agent_api_reminders;
    namespace v = agent_api_values;
    try {
        ReminderStore& store = ReminderStore::instance();
        if (!store.loadedForVault()) co_return d::notReady();
        const std::optional<QString> startAt = v::text(body, "startAt");
        if (!startAt) co_return v::error(QStringLiteral("startAt is required"), 400);
        const std::optional<qint64> start = v::parseIsoMs(*startAt);
        if (!start) co_return v::error(QStringLiteral("Invalid startAt format"), 400);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        StandaloneReminder r;
        r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        r.title = InputSanitizer::sanitizeTitle(v::text(body, "title").value_or(QString()));
        r.description = v::text(body, "description");
        r.startMs = *start;
        if (const std::optional<QString> end = v::text(body, "endAt")) r.endMs = v::parseIsoMs(*end);
        r.isAllDay = v::boolean(body, "isAllDay").value_or(false);
        r.alertsBefore = d::alertsOf(body).value_or(QList<int>{0});
        if (const std::optional<QString> linked = v::text(body, "linkedNoteId")) {
            r.linkedNoteId = *linked;
            r.source = ReminderSource::linkedNote;
            if (const std::shared_ptr<NoteEntry> note = listedNote(*linked)) r.linkedNoteTitleSnapshot = note->title();
        }
        r.color = v::text(body, "color");
        r.createdMs = now;
        r.updatedMs = now;
        auto creating = store.create(r);
        co_await std::move(creating);
        d::rescheduled();
        logAudit(QStringLiteral("POST"), QStringLiteral("/reminders"), 201, std::nullopt, QStringLiteral("create_reminder"));
        co_return Json{{"id", json::toStd(r.id)}, {"title", json::toStd(r.title)}, {"createdMs", now}, {"status", 201}};
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::handleUpdateReminder(AgentApiRequestPtr request, AgentApiParams params) {
    if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
    const QString id = params.value(QStringLiteral("id"));
    const Json body = co_await bodyOf(request);
    Json out = co_await updateReminderImpl(id, body);
    co_return out;
}

QCoro::Task<Json> AgentApiController::updateReminderImpl(QString id, Json body) {
    namespace d = tessik::detail_agent_api_reminders;
    namespace v = agent_api_values;
    try {
        ReminderStore& store = ReminderStore::instance();
        if (!store.loadedForVault()) co_return d::notReady();
        std::optional<StandaloneReminder> found = store.get(id);
        if (!found) co_return v::error(QStringLiteral("Reminder not found"), 404);
        StandaloneReminder r = *found;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (const auto t = v::text(body, "title")) r.title = *t;
        if (const auto t = v::text(body, "description")) r.description = *t;
        if (const auto t = v::text(body, "startAt")) {
            if (const auto ms = v::parseIsoMs(*t)) r.startMs = *ms;
        }
        if (const auto t = v::text(body, "endAt")) r.endMs = v::parseIsoMs(*t);
        if (const auto b = v::boolean(body, "isAllDay")) r.isAllDay = *b;
        if (const auto a = d::alertsOf(body)) r.alertsBefore = *a;
        if (const auto c = v::text(body, "color")) r.color = *c;
        if (const auto s = v::text(body, "status")) {
            if (*s == QLatin1String("completed")) {
                r.status = ReminderStatus::completed;
                r.completedMs = now;
            } else if (*s == QLatin1String("dismissed")) {
                r.status = ReminderStatus::dismissed;
                r.dismissedMs = now;
            } else if (*s == QLatin1String("active")) {
                r.status = ReminderStatus::active;
            }
        }
        r.updatedMs = now;
        auto updating = store.update(r);
        co_await std::move(updating);
        d::rescheduled();
        logAudit(QStringLiteral("PATCH"), QStringLiteral("/reminders/") + id, 200, std::nullopt, QStringLiteral("update_reminder"));
        co_return Json{{"ok", true}};
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::handleDeleteReminder(AgentApiRequestPtr request, AgentApiParams params) {
    namespace d = tessik::detail_agent_api_reminders;
    Q_UNUSED(request);
    if (std::optional<Json> refused = checkDeletePermission()) co_return *refused;
    const QString id = params.value(QStringLiteral("id"));
    try {
        ReminderStore& store = ReminderStore::instance();
        if (!store.loadedForVault()) co_return d::notReady();
        if (!store.get(id)) co_return agent_api_values::error(QStringLiteral("Reminder not found"), 404);
        co_await store.remove(id);
        d::rescheduled();
        logAudit(QStringLiteral("DELETE"), QStringLiteral("/reminders/") + id, 200, std::nullopt, QStringLiteral("delete_reminder"));
        co_return Json{{"ok", true}};
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}

QCoro::Task<bool> AgentApiController::applyReminder(QString noteId, Json reminder) {
    namespace v = agent_api_values;
    if (!reminder.is_object()) co_return false;
    ReminderStore& store = ReminderStore::instance();
    if (!store.loadedForVault()) co_return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const std::optional<QString> atText = v::text(reminder, "at");
    const std::optional<qint64> at = atText ? v::parseIsoMs(*atText) : std::nullopt;
    if (!at) co_return false;
    const std::optional<QString> recurring = v::text(reminder, "recurring");
    const std::optional<QString> days = v::text(reminder, "recurringDays");
    const std::optional<QString> endText = v::text(reminder, "recurringEnd");
    const std::optional<qint64> end = endText ? v::parseIsoMs(*endText) : std::nullopt;
    const QList<StandaloneReminder> linked = store.listByLinkedNote(noteId);
    if (!linked.isEmpty()) {
        StandaloneReminder r = linked.first();
        r.startMs = *at;
        r.updatedMs = now;
        if (recurring) {
            r.recurringPattern = recurring;
            r.recurringDays = days;
            r.recurringEndMs = end;
        }
        auto updating = store.update(r);
        co_await std::move(updating);
        tessik::detail_agent_api_reminders::rescheduled();
        co_return true;
    }
    const std::shared_ptr<NoteEntry> note = listedNote(noteId);
    const QString title = note ? note->title() : QString();
    StandaloneReminder r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.title = title;
    r.startMs = *at;
    r.recurringPattern = recurring;
    r.recurringDays = days;
    r.recurringEndMs = end;
    r.linkedNoteId = noteId;
    r.linkedNoteTitleSnapshot = title;
    r.source = ReminderSource::linkedNote;
    r.createdMs = now;
    r.updatedMs = now;
    auto creating = store.create(r);
    co_await std::move(creating);
    tessik::detail_agent_api_reminders::rescheduled();
    co_return true;
}

QCoro::Task<bool> AgentApiController::clearReminder(QString noteId) {
    ReminderStore& store = ReminderStore::instance();
    if (!store.loadedForVault()) co_return false;
    for (const StandaloneReminder& r : store.listByLinkedNote(noteId)) co_await store.remove(r.id);
    tessik::detail_agent_api_reminders::rescheduled();
    co_return true;
}
