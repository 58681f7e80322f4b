#pragma once
// The in-memory record of the actions an executor ran: the newest 1,000,
// oldest first. Nothing is written to disk or read back.
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

struct AuditEntry {
    QString action;
    Json params = Json::object();  // with content and paths left out
    bool success = false;
    QDateTime timestamp;
    std::optional<QString> error;
    QString source = QStringLiteral("ai_tool");

    Json toJson() const;
};

class AuditLogger {
public:
    static constexpr int kMaxEntries = 1000;

    void log(AuditEntry entry);
    const QList<AuditEntry>& entries() const { return entries_; }

private:
    QList<AuditEntry> entries_;
};
