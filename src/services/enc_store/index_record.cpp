#include "services/enc_store/index_record.h"

#include "utils/errors.h"

#include <cmath>

namespace {

TypeError badField(const char* key, const QString& id) {
    const QString where = id.isEmpty() ? QString() : QStringLiteral(" (id=%1)").arg(id);
    return TypeError(QStringLiteral("Index record: \"%1\" is missing or has the wrong type%2").arg(QLatin1String(key), where),
                     QStringLiteral("索引记录：“%1”缺失或类型错误%2").arg(QLatin1String(key), where),
                     QStringLiteral("bad_index_record"));
}

bool absent(const Json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null();
}

QString requiredString(const Json& j, const char* key, const QString& id) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) throw badField(key, id);
    return json::toQ(it->get_ref<const std::string&>());
}

std::optional<QString> optString(const Json& j, const char* key, const QString& id) {
    if (absent(j, key)) return std::nullopt;
    const Json& v = j.at(key);
    if (!v.is_string()) throw badField(key, id);
    return json::toQ(v.get_ref<const std::string&>());
}

// Any JSON number, truncated toward zero.
qint64 truncated(const Json& v, const char* key, const QString& id) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<quint64>() > static_cast<quint64>(INT64_MAX)) throw badField(key, id);
        return v.get<qint64>();
    }
    if (!v.is_number()) throw badField(key, id);
    const double t = std::trunc(v.get<double>());
    if (!std::isfinite(t) || t < -9.2e18 || t > 9.2e18) throw badField(key, id);
    return static_cast<qint64>(t);
}

qint64 requiredNumber(const Json& j, const char* key, const QString& id) {
    auto it = j.find(key);
    if (it == j.end()) throw badField(key, id);
    return truncated(*it, key, id);
}

std::optional<qint64> optNumber(const Json& j, const char* key, const QString& id) {
    if (absent(j, key)) return std::nullopt;
    return truncated(j.at(key), key, id);
}

QStringList textList(const Json& j, const char* key, const QString& id) {
    if (absent(j, key)) return {};
    const Json& v = j.at(key);
    if (!v.is_array()) throw badField(key, id);
    QStringList out;
    for (const Json& e : v) out << (e.is_string() ? json::toQ(e.get_ref<const std::string&>()) : json::dumpString(e));
    return out;
}

bool isTrue(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

IndexRecord IndexRecord::make(QString id, QString kind, QString title, QStringList tags, bool pinned, bool hidden,
                              bool hasNp, qint64 created, qint64 updated, Json wraps) {
    IndexRecord r;
    r.id = std::move(id);
    r.kind = std::move(kind);
    r.title = std::move(title);
    r.tags = std::move(tags);
    r.pinned = pinned;
    r.hidden = hidden;
    r.hasNp = hasNp;
    r.created = created;
    r.updated = updated;
    r.wraps = wraps.is_object() ? std::move(wraps) : Json::object();
    return r;
}

Json IndexRecord::toJson() const {
    Json j = Json::object();
    j["id"] = json::toStd(id);
    j["kind"] = json::toStd(kind);
    j["title"] = json::toStd(title);
    if (!aliases.isEmpty()) j["aliases"] = json::fromStringList(aliases);
    j["tags"] = json::fromStringList(tags);
    j["pinned"] = pinned;
    j["hidden"] = hidden;
    j["has_np"] = hasWrap("np") ? true : hasNp;
    if (npHint && !npHint->isEmpty()) j["np_hint"] = json::toStd(*npHint);
    j["created"] = created;
    j["updated"] = updated;
    j["wraps"] = wraps.is_object() ? wraps.get() : Json::object();
    j["trashed"] = trashed;
    if (dueDateMs) j["due_date"] = *dueDateMs;
    if (reminderMinutesBefore) j["reminder_minutes"] = *reminderMinutesBefore;
    if (remindAtMs) j["remind_at"] = *remindAtMs;
    if (remindFiredMs) j["remind_fired"] = *remindFiredMs;
    if (recurringPattern) j["recurring_pattern"] = json::toStd(*recurringPattern);
    if (recurringEndMs) j["recurring_end"] = *recurringEndMs;
    if (recurringDays) j["recurring_days"] = json::toStd(*recurringDays);
    if (taskStatus) j["task_status"] = json::toStd(*taskStatus);
    if (taskPriority) j["task_priority"] = json::toStd(*taskPriority);
    if (titleUpdatedMs) j["title_updated"] = *titleUpdatedMs;
    if (isDeck) j["is_deck"] = true;
    return j;
}

IndexRecord IndexRecord::fromJson(const Json& j) {
    if (!j.is_object()) throw badField("item", {});
    IndexRecord r;
    r.id = requiredString(j, "id", {});
    const QString& id = r.id;
    if (!absent(j, "kind")) r.kind = requiredString(j, "kind", id);
    r.title = requiredString(j, "title", id);
    r.aliases = textList(j, "aliases", id);
    r.tags = textList(j, "tags", id);
    r.pinned = isTrue(j, "pinned");
    r.hidden = isTrue(j, "hidden");
    r.npHint = optString(j, "np_hint", id);
    // An empty hint is no hint, and is not written.
    if (r.npHint && r.npHint->isEmpty()) r.npHint.reset();
    r.created = requiredNumber(j, "created", id);
    r.updated = requiredNumber(j, "updated", id);
    r.trashed = isTrue(j, "trashed");
    r.dueDateMs = optNumber(j, "due_date", id);
    r.reminderMinutesBefore = optNumber(j, "reminder_minutes", id);
    r.remindAtMs = optNumber(j, "remind_at", id);
    r.remindFiredMs = optNumber(j, "remind_fired", id);
    r.recurringPattern = optString(j, "recurring_pattern", id);
    r.recurringEndMs = optNumber(j, "recurring_end", id);
    r.recurringDays = optString(j, "recurring_days", id);
    r.taskStatus = optString(j, "task_status", id);
    r.taskPriority = optString(j, "task_priority", id);
    r.titleUpdatedMs = optNumber(j, "title_updated", id);
    r.isDeck = isTrue(j, "is_deck");
    if (!absent(j, "wraps")) {
        const Json& w = j.at("wraps");
        if (!w.is_object()) throw badField("wraps", id);
        for (auto it = w.begin(); it != w.end(); ++it) {
            if (!it.value().is_object()) throw badField("wraps", id);
        }
        r.wraps = w;
    }
    r.hasNp = r.hasWrap("np") || isTrue(j, "has_np");
    return r;
}
