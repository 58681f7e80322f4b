#pragma once
// The registry of a WebDAV remote: ".tessik/registry.json" (the vaults) and
// ".tessik/devices.json" (the devices) inside the vaults folder. Nothing is
// kept in memory: each operation reads the file it needs and writes it back
// whole, without a condition (a lost race is put right by the loser's next
// registration).
#include "core/sync/vault_metadata.h"
#include "core/sync/webdav_client.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>

#include <memory>
#include <optional>

class CloudRegistry {
public:
    static constexpr const char* kRegistryFile = ".tessik/registry.json";
    static constexpr const char* kDevicesFile = ".tessik/devices.json";

    // `client` is rooted at the vaults folder; the registry never closes it.
    explicit CloudRegistry(std::shared_ptr<WebDavClient> client, std::shared_ptr<const Clock> clock = Clock::system());

    // A file that is not JSON reads as no vaults; read failures and a file
    // of the wrong shape reach the caller.
    QCoro::Task<QList<VaultMetadata>> listVaults();
    QCoro::Task<std::optional<VaultMetadata>> getVault(QString vaultId);
    // Replaces the vault of the same id in place, or appends it.
    QCoro::Task<void> registerVault(VaultMetadata vault);
    // The last-sync fields; the name only when `nameTime` is newer than the
    // stored one. Nothing happens for a vault not registered.
    QCoro::Task<void> updateVaultSyncInfo(QString vaultId, std::optional<QString> deviceId,
                                          std::optional<QString> deviceName, std::optional<QString> displayName,
                                          std::optional<QDateTime> nameTime);
    // Only AuthRequired reaches the caller; anything else reads as no devices.
    QCoro::Task<QList<DeviceInfo>> listDevices();
    QCoro::Task<DeviceInfo> registerDevice(QString deviceId);
    // The registered vaults, or, with none, the vault folders found by a scan
    // (which are then registered).
    QCoro::Task<QList<VaultMetadata>> discoverAllVaults();

private:
    QCoro::Task<QList<VaultMetadata>> scanVaultDirectories();
    QCoro::Task<void> saveVaults(QList<VaultMetadata> vaults);
    QCoro::Task<void> saveDevices(QList<DeviceInfo> devices);
    QCoro::Task<void> ensureTessikDir();
    QDateTime now() const;

    std::shared_ptr<WebDavClient> client_;
    std::shared_ptr<const Clock> clock_;
};
