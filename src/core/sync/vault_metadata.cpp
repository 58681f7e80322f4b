#include "core/sync/vault_metadata.h"

#include "utils/errors.h"

#include <QtCore/QSysInfo>

namespace tessik::detail_vault_metadata {

std::optional<QString> textOf(const Json& obj, const char* key) {
    if (!obj.contains(key) || obj[key].is_null()) return std::nullopt;
    if (!obj[key].is_string()) throw TypeError(QStringLiteral("registry: %1 is not a text").arg(QLatin1String(key)));
    return json::toQ(obj[key].get<std::string>());
}

}  // namespace tessik::detail_vault_metadata

namespace d_vm = tessik::detail_vault_metadata;

std::string registry_time::write(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

std::optional<QDateTime> registry_time::read(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const QString text = json::toQ(value.get<std::string>());
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    return t.toUTC();
}

Json VaultMetadata::toJson() const {
    Json j = Json::object();
    j["vaultId"] = json::toStd(vaultId);
    j["displayName"] = json::toStd(displayName);
    j["createdAt"] = registry_time::write(createdAt);
    if (lastSyncAt) j["lastSyncAt"] = registry_time::write(*lastSyncAt);
    if (lastSyncDeviceId) j["lastSyncDeviceId"] = json::toStd(*lastSyncDeviceId);
    if (lastSyncDeviceName) j["lastSyncDeviceName"] = json::toStd(*lastSyncDeviceName);
    if (description) j["description"] = json::toStd(*description);
    j["isEncrypted"] = isEncrypted;
    if (displayNameUpdatedAt) j["displayNameUpdatedAt"] = registry_time::write(*displayNameUpdatedAt);
    return j;
}

VaultMetadata VaultMetadata::fromJson(const Json& obj, const QDateTime& now) {
    if (!obj.is_object()) throw TypeError(QStringLiteral("registry: a vault is not an object"));
    VaultMetadata v;
    v.vaultId = d_vm::textOf(obj, "vaultId").value_or(QString());
    v.displayName = d_vm::textOf(obj, "displayName").value_or(v.vaultId);
    v.createdAt = obj.contains("createdAt") ? registry_time::read(obj["createdAt"]).value_or(now) : now;
    if (obj.contains("lastSyncAt")) v.lastSyncAt = registry_time::read(obj["lastSyncAt"]);
    v.lastSyncDeviceId = d_vm::textOf(obj, "lastSyncDeviceId");
    v.lastSyncDeviceName = d_vm::textOf(obj, "lastSyncDeviceName");
    v.description = d_vm::textOf(obj, "description");
    if (obj.contains("isEncrypted")) {
        if (!obj["isEncrypted"].is_boolean()) throw TypeError(QStringLiteral("registry: isEncrypted is not a bool"));
        v.isEncrypted = obj["isEncrypted"].get<bool>();
    }
    if (obj.contains("displayNameUpdatedAt")) v.displayNameUpdatedAt = registry_time::read(obj["displayNameUpdatedAt"]);
    return v;
}

QString VaultMetadata::toString() const {
    return QStringLiteral("VaultMetadata(id: %1, name: %2, lastSync: %3)")
        .arg(vaultId, displayName,
             lastSyncAt ? QString::fromStdString(registry_time::write(*lastSyncAt)) : QStringLiteral("null"));
}

Json DeviceInfo::toJson() const {
    Json j = Json::object();
    j["deviceId"] = json::toStd(deviceId);
    j["deviceName"] = json::toStd(deviceName);
    j["platform"] = json::toStd(platform);
    j["registeredAt"] = registry_time::write(registeredAt);
    j["lastSeenAt"] = registry_time::write(lastSeenAt);
    if (appVersion) j["appVersion"] = json::toStd(*appVersion);
    return j;
}

DeviceInfo DeviceInfo::fromJson(const Json& obj, const QDateTime& now) {
    if (!obj.is_object()) throw TypeError(QStringLiteral("registry: a device is not an object"));
    DeviceInfo dev;
    dev.deviceId = d_vm::textOf(obj, "deviceId").value_or(QString());
    dev.deviceName = d_vm::textOf(obj, "deviceName").value_or(QStringLiteral("Unknown"));
    dev.platform = d_vm::textOf(obj, "platform").value_or(QStringLiteral("unknown"));
    dev.registeredAt = obj.contains("registeredAt") ? registry_time::read(obj["registeredAt"]).value_or(now) : now;
    dev.lastSeenAt = obj.contains("lastSeenAt") ? registry_time::read(obj["lastSeenAt"]).value_or(now) : now;
    dev.appVersion = d_vm::textOf(obj, "appVersion");
    return dev;
}

QString DeviceInfo::toString() const {
    return QStringLiteral("DeviceInfo(id: %1, name: %2, platform: %3)").arg(deviceId, deviceName, platform);
}

QString DeviceInfo::currentPlatform() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#else
    return QStringLiteral("linux");
#endif
}

QString DeviceInfo::deviceNameFor(const QString& platform, const QString& hostName) {
    if (hostName.isEmpty()) return QStringLiteral("Unknown Device");
    QString label = QStringLiteral("Device");
    if (platform == QLatin1String("windows")) label = QStringLiteral("Windows");
    else if (platform == QLatin1String("macos")) label = QStringLiteral("Mac");
    else if (platform == QLatin1String("linux")) label = QStringLiteral("Linux");
    else if (platform == QLatin1String("android")) label = QStringLiteral("Android");
    else if (platform == QLatin1String("ios")) label = QStringLiteral("iOS");
    return label + QStringLiteral(" (") + hostName + QLatin1Char(')');
}

QString DeviceInfo::generateDeviceName() { return deviceNameFor(currentPlatform(), QSysInfo::machineHostName()); }
