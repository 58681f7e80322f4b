#include "core/sync/cloud_registry.h"

#include "core/sync/sync_client.h"

#include <QtCore/QLoggingCategory>

namespace tessik::detail_cloud_registry {
Q_LOGGING_CATEGORY(lcRegistry, "tessik.sync.registry")
}  // namespace tessik::detail_cloud_registry

namespace d_cr = tessik::detail_cloud_registry;

CloudRegistry::CloudRegistry(std::shared_ptr<WebDavClient> client, std::shared_ptr<const Clock> clock)
    : client_(std::move(client)), clock_(std::move(clock)) {}

QDateTime CloudRegistry::now() const { return QDateTime::fromMSecsSinceEpoch(clock_->nowMs(), Qt::UTC); }

QCoro::Task<QList<VaultMetadata>> CloudRegistry::listVaults() {
    const WebDavText read = co_await client_->readTextWithEtag(QString::fromLatin1(kRegistryFile));
    QList<VaultMetadata> out;
    if (!read.text || read.text->trimmed().isEmpty()) co_return out;
    const std::optional<Json> doc = json::parse(*read.text);
    if (!doc) co_return out;
    if (!doc->is_object()) throw TypeError(QStringLiteral("registry: not an object"));
    if (!doc->contains("vaults")) co_return out;
    const Json& vaults = (*doc)["vaults"];
    if (!vaults.is_array()) throw TypeError(QStringLiteral("registry: vaults is not a list"));
    const QDateTime at = now();
    for (const Json& v : vaults) out.append(VaultMetadata::fromJson(v, at));
    co_return out;
}

QCoro::Task<std::optional<VaultMetadata>> CloudRegistry::getVault(QString vaultId) {
    const QList<VaultMetadata> vaults = co_await listVaults();
    for (const VaultMetadata& v : vaults) {
        if (v.vaultId == vaultId) co_return v;
    }
    co_return std::nullopt;
}

QCoro::Task<void> CloudRegistry::registerVault(VaultMetadata vault) {
    QList<VaultMetadata> vaults = co_await listVaults();
    bool replaced = false;
    for (VaultMetadata& v : vaults) {
        if (v.vaultId == vault.vaultId) {
            v = vault;
            replaced = true;
            break;
        }
    }
    if (!replaced) vaults.append(vault);
    co_await saveVaults(std::move(vaults));
}

QCoro::Task<void> CloudRegistry::updateVaultSyncInfo(QString vaultId, std::optional<QString> deviceId,
                                                     std::optional<QString> deviceName,
                                                     std::optional<QString> displayName,
                                                     std::optional<QDateTime> nameTime) {
    QList<VaultMetadata> vaults = co_await listVaults();
    bool found = false;
    for (VaultMetadata& v : vaults) {
        if (v.vaultId != vaultId) continue;
        found = true;
        v.lastSyncAt = now();
        if (deviceId) v.lastSyncDeviceId = deviceId;
        if (deviceName) v.lastSyncDeviceName = deviceName;
        // The newest rename wins, judged by the rename's own time.
        if (nameTime && displayName && (!v.displayNameUpdatedAt || *v.displayNameUpdatedAt < *nameTime)) {
            v.displayName = *displayName;
            v.displayNameUpdatedAt = nameTime;
        }
        break;
    }
    if (!found) co_return;
    co_await saveVaults(std::move(vaults));
}

QCoro::Task<QList<DeviceInfo>> CloudRegistry::listDevices() {
    QList<DeviceInfo> out;
    try {
        const WebDavText read = co_await client_->readTextWithEtag(QString::fromLatin1(kDevicesFile));
        if (!read.text || read.text->trimmed().isEmpty()) co_return out;
        const std::optional<Json> doc = json::parse(*read.text);
        if (!doc || !doc->is_object() || !doc->contains("devices") || !(*doc)["devices"].is_array()) co_return out;
        const QDateTime at = now();
        for (const Json& dev : (*doc)["devices"]) out.append(DeviceInfo::fromJson(dev, at));
    } catch (const AuthRequired&) {
        throw;
    } catch (const std::exception& e) {
        qCInfo(d_cr::lcRegistry) << "[Sync] device list unreadable:" << e.what();
        out.clear();
    }
    co_return out;
}

QCoro::Task<DeviceInfo> CloudRegistry::registerDevice(QString deviceId) {
    QList<DeviceInfo> devices = co_await listDevices();
    const QDateTime at = now();
    DeviceInfo result;
    bool found = false;
    for (DeviceInfo& dev : devices) {
        if (dev.deviceId != deviceId) continue;
        dev.lastSeenAt = at;
        result = dev;
        found = true;
        break;
    }
    if (!found) {
        result.deviceId = deviceId;
        result.deviceName = DeviceInfo::generateDeviceName();
        result.platform = DeviceInfo::currentPlatform();
        result.registeredAt = at;
        result.lastSeenAt = at;
        devices.append(result);
    }
    co_await saveDevices(std::move(devices));
    co_return result;
}

QCoro::Task<QList<VaultMetadata>> CloudRegistry::discoverAllVaults() {
    const QList<VaultMetadata> registered = co_await listVaults();
    if (!registered.isEmpty()) co_return registered;
    const QList<VaultMetadata> found = co_await scanVaultDirectories();
    for (const VaultMetadata& v : found) {
        try {
            co_await registerVault(v);
        } catch (const std::exception& e) {
            qCInfo(d_cr::lcRegistry) << "[Sync] registering a found vault failed:" << e.what();
        }
    }
    co_return found;
}

QCoro::Task<QList<VaultMetadata>> CloudRegistry::scanVaultDirectories() {
    const QStringList names = co_await client_->listDirectory(QString());
    QList<VaultMetadata> out;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')) || name.trimmed().isEmpty()) continue;
        try {
            if (!co_await client_->fileExists(name + QStringLiteral("/index.json"))) continue;
            VaultMetadata v;
            v.vaultId = name;
            v.displayName = name;
            v.createdAt = now();
            v.isEncrypted = co_await client_->fileExists(name + QStringLiteral("/mk.json"));
            out.append(v);
        } catch (const std::exception& e) {
            qCInfo(d_cr::lcRegistry) << "[Sync] probing a vault folder failed:" << e.what();
        }
    }
    co_return out;
}

QCoro::Task<void> CloudRegistry::ensureTessikDir() {
    try {
        co_await client_->ensureDir(QStringLiteral(".tessik"));
    } catch (const std::exception& e) {
        qCInfo(d_cr::lcRegistry) << "[Sync] making .tessik failed:" << e.what();
    }
}

QCoro::Task<void> CloudRegistry::saveVaults(QList<VaultMetadata> vaults) {
    co_await ensureTessikDir();
    Json list = Json::array();
    for (const VaultMetadata& v : vaults) list.push_back(v.toJson());
    Json doc = Json::object();
    doc["version"] = 1;
    doc["vaults"] = std::move(list);
    doc["updatedAt"] = registry_time::write(now());
    co_await client_->writeText(QString::fromLatin1(kRegistryFile), json::dump(doc));
}

QCoro::Task<void> CloudRegistry::saveDevices(QList<DeviceInfo> devices) {
    co_await ensureTessikDir();
    Json list = Json::array();
    for (const DeviceInfo& dev : devices) list.push_back(dev.toJson());
    Json doc = Json::object();
    doc["version"] = 1;
    doc["devices"] = std::move(list);
    doc["updatedAt"] = registry_time::write(now());
    co_await client_->writeText(QString::fromLatin1(kDevicesFile), json::dump(doc));
}
