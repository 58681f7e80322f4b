#include "core/sync/vault_sync_config.h"

#include "core/sync/sync_files.h"
#include "foundation/io/atomic_file.h"
#include "utils/errors.h"

#include <cmath>

QString VaultSyncConfig::fileOf(const QString& vaultDir) {
    return vaultDir + QStringLiteral("/.sync/sync_config.json");
}

VaultSyncConfig VaultSyncConfig::loadSync(const QString& vaultDir) {
    try {
        const std::optional<QByteArray> bytes = atomic_file::readIfExists(fileOf(vaultDir));
        if (!bytes) return {};
        const std::optional<Json> doc = json::parse(*bytes);
        if (!doc || !doc->is_object()) return {};
        return fromJson(*doc);
    } catch (const std::exception&) {
        return {};
    }
}

VaultSyncConfig VaultSyncConfig::fromJson(const Json& obj) {
    VaultSyncConfig c;
    auto boolOf = [&obj](const char* key, bool fallback) {
        if (!obj.contains(key)) return fallback;
        if (!obj[key].is_boolean()) throw TypeError(QStringLiteral("sync_config: %1 is not a bool").arg(QLatin1String(key)));
        return obj[key].get<bool>();
    };
    auto textOf = [&obj](const char* key) -> std::optional<QString> {
        if (!obj.contains(key) || obj[key].is_null()) return std::nullopt;
        if (!obj[key].is_string()) throw TypeError(QStringLiteral("sync_config: %1 is not a text").arg(QLatin1String(key)));
        return json::toQ(obj[key].get<std::string>());
    };
    c.enabled = boolOf("enabled", false);
    if (obj.contains("intervalSeconds")) {
        const Json& v = obj["intervalSeconds"];
        if (!v.is_number()) throw TypeError(QStringLiteral("sync_config: intervalSeconds is not a number"));
        // 120.0 is an interval of 120 s.
        c.intervalSeconds = static_cast<int>(std::trunc(v.get<double>()));
    }
    c.remotePath = textOf("remotePath");
    c.conflictPolicy = textOf("conflictPolicy").value_or(QStringLiteral("keep_both"));
    c.syncReminders = boolOf("syncReminders", false);
    return c;
}

Json VaultSyncConfig::toJson() const {
    Json j = Json::object();
    j["enabled"] = enabled;
    j["intervalSeconds"] = intervalSeconds;
    if (remotePath) j["remotePath"] = json::toStd(*remotePath);
    j["conflictPolicy"] = json::toStd(conflictPolicy);
    j["syncReminders"] = syncReminders;
    return j;
}

QCoro::Task<void> VaultSyncConfig::save(QString vaultDir) const {
    const QByteArray text = json::dumpPretty(toJson(), 2);
    co_await sync_files::writeFile(fileOf(vaultDir), text);
}

VaultSyncConfig VaultSyncConfig::copyWith(std::optional<bool> enabledNow, std::optional<int> intervalNow,
                                          std::optional<bool> remindersNow) const {
    VaultSyncConfig c = *this;
    if (enabledNow) c.enabled = *enabledNow;
    if (intervalNow) c.intervalSeconds = *intervalNow;
    if (remindersNow) c.syncReminders = *remindersNow;
    return c;
}
