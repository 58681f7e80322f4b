#pragma once
// Whether one vault syncs and how often: ".sync/sync_config.json" in the
// vault folder. A missing or unusable file reads as the default (sync off),
// so a damaged file never starts a sync nobody asked for.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

class VaultSyncConfig {
public:
    static constexpr int kDefaultIntervalSeconds = 900;

    bool enabled = false;
    int intervalSeconds = kDefaultIntervalSeconds;
    // Stored and kept; the engine does not read them.
    std::optional<QString> remotePath;
    QString conflictPolicy = QStringLiteral("keep_both");
    bool syncReminders = false;

    static QString fileOf(const QString& vaultDir);
    // Synchronous: the file is a few bytes and the views read it on build.
    static VaultSyncConfig loadSync(const QString& vaultDir);
    // TypeError when a member has the wrong type.
    static VaultSyncConfig fromJson(const Json& obj);
    Json toJson() const;
    // Creates ".sync" when missing; IoError reaches the caller.
    QCoro::Task<void> save(QString vaultDir) const;

    VaultSyncConfig copyWith(std::optional<bool> enabledNow, std::optional<int> intervalNow = std::nullopt,
                             std::optional<bool> remindersNow = std::nullopt) const;

    bool operator==(const VaultSyncConfig&) const = default;
};
