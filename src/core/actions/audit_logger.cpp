#include "core/actions/audit_logger.h"

Json AuditEntry::toJson() const {
    Json out = Json::object();
    out["action"] = json::toStd(action);
    out["params"] = params;
    out["success"] = success;
    out["timestamp"] = json::toStd(timestamp.toString(Qt::ISODateWithMs));
    if (error) out["error"] = json::toStd(*error);
    out["source"] = json::toStd(source);
    return out;
}

void AuditLogger::log(AuditEntry entry) {
    entries_.append(std::move(entry));
    if (entries_.size() > kMaxEntries) entries_.erase(entries_.begin(), entries_.begin() + (entries_.size() - kMaxEntries));
}
