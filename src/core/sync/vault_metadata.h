#pragma once
// The records of the registry a WebDAV remote keeps beside its vault
// folders: one per vault (its name, when and from where it last synced) and
// one per device that used the remote.
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace registry_time {
// UTC ISO 8601 with milliseconds and "Z".
std::string write(const QDateTime& t);
// Any ISO 8601 text; nothing when it does not parse.
std::optional<QDateTime> read(const Json& value);
}  // namespace registry_time

struct VaultMetadata {
    QString vaultId;
    QString displayName;
    QDateTime createdAt;
    std::optional<QDateTime> lastSyncAt;
    std::optional<QString> lastSyncDeviceId;
    std::optional<QString> lastSyncDeviceName;
    std::optional<QString> description;
    bool isEncrypted = true;
    std::optional<QDateTime> displayNameUpdatedAt;

    Json toJson() const;
    // `now` stands in for a missing creation time. TypeError for a member of
    // the wrong type.
    static VaultMetadata fromJson(const Json& obj, const QDateTime& now);
    QString toString() const;
};

struct DeviceInfo {
    QString deviceId;
    QString deviceName = QStringLiteral("Unknown");
    QString platform = QStringLiteral("unknown");
    QDateTime registeredAt;
    QDateTime lastSeenAt;
    std::optional<QString> appVersion;

    Json toJson() const;
    static DeviceInfo fromJson(const Json& obj, const QDateTime& now);
    QString toString() const;

    // "linux", "macos", "windows", …
    static QString currentPlatform();
    // "Linux (<host name>)"; "Unknown Device" without a host name.
    static QString generateDeviceName();
    static QString deviceNameFor(const QString& platform, const QString& hostName);
};
