#include "core/app_settings/settings_service.h"

#include "foundation/io/atomic_file.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

std::atomic<bool> SettingsService::smartGuidesEnabled{true};
const QString SettingsService::kApiKeyEntry = QStringLiteral("tessik.settings.ai.apiKey");
const QString SettingsService::kBackupApiKeyEntry = QStringLiteral("tessik.settings.ai.backupApiKey");
const QString SettingsService::kEmbeddingApiKeyEntry = QStringLiteral("tessik.settings.ai.embeddingApiKey");

namespace tessik::detail_settings_service {

QString presetEntry(const QString& base, const QString& preset) {
    return base + QLatin1Char('.') + (preset.isEmpty() ? QStringLiteral("custom") : preset);
}

QCoro::Task<QString> readKey(QString entry) {
    try {
        const std::optional<QString> key = co_await Keychain::instance().read(entry);
        co_return key.value_or(QString());
    } catch (const std::exception& e) {
        qWarning("[Settings] keychain read failed: %s", e.what());
        co_return QString();
    }
}

}  // namespace tessik::detail_settings_service

QString SettingsService::apiKeyEntryFor(const QString& preset) {
    return tessik::detail_settings_service::presetEntry(kApiKeyEntry, preset);
}

QString SettingsService::backupApiKeyEntryFor(const QString& preset) {
    return tessik::detail_settings_service::presetEntry(kBackupApiKeyEntry, preset);
}

QCoro::Task<QString> SettingsService::storedApiKey(QString preset) {
    co_return co_await tessik::detail_settings_service::readKey(apiKeyEntryFor(preset));
}

QCoro::Task<QString> SettingsService::storedBackupApiKey(QString preset) {
    co_return co_await tessik::detail_settings_service::readKey(backupApiKeyEntryFor(preset));
}

namespace {
const char* kApp = "app";
const char* kUiEditor = "ui_editor";
const char* kTemplates = "templates";
const char* kVaultRegistry = "vault_registry";

TypeError sectionTypeError(const char* key) {
    return TypeError(QStringLiteral("Settings section \"%1\" is not an object").arg(QLatin1String(key)),
                     QStringLiteral("设置中的“%1”部分不是对象").arg(QLatin1String(key)));
}
}  // namespace

SettingsService& SettingsService::instance() {
    static SettingsService service;
    return service;
}

SettingsService::SettingsService(QString filePath) : path_(std::move(filePath)) {
    chain_.setMaxThreadCount(1);  // one step at a time, in request order
    chain_.setExpiryTimeout(-1);
}

SettingsService::~SettingsService() { chain_.waitForDone(); }

QString SettingsService::filePath() const {
    if (!path_.isEmpty()) return path_;
    return QDir(AppPaths::supportDir()).filePath(QStringLiteral("app_settings.json"));
}

Json SettingsService::readAll(bool* damaged) const {
    if (damaged) *damaged = false;
    const QString p = filePath();
    QFile f(p);
    if (!f.exists()) return Json::object();
    if (!f.open(QIODevice::ReadOnly)) {
        if (damaged) *damaged = true;
        return Json::object();
    }
    const QByteArray bytes = f.readAll();
    auto parsed = json::parseObject(bytes);
    if (!parsed) {
        if (damaged) *damaged = true;
        return Json::object();
    }
    return std::move(*parsed);
}

void SettingsService::keepDamagedCopy() {
    const QString p = filePath();
    if (!QFileInfo::exists(p)) return;
    const QString aside = atomic_file::damagedCopyPath(p);
    QFile src(p);
    if (!src.open(QIODevice::ReadOnly)) {
        // A file we cannot even read is never overwritten blindly.
        throw IoError(QStringLiteral("The settings file cannot be read and was left untouched: %1").arg(p),
                      QStringLiteral("无法读取设置文件，已保持原样：%1").arg(p), QStringLiteral("write_failed"));
    }
    atomic_file::writeAndSync(aside, src.readAll());
    qWarning("[Settings] kept a copy of the unreadable settings file as %s before writing a new one",
             qPrintable(aside));
}

void SettingsService::writeAll(const Json& all) {
    const QString p = filePath();
    // Each write has a temporary of its own: windows are processes of their
    // own, and two of them saving through one fixed name could mix their
    // texts. The fixed name of an interrupted older write goes.
    const QString fixedTmp = p + QStringLiteral(".tmp");
    if (QFileInfo::exists(fixedTmp)) QFile::remove(fixedTmp);
    // Runs on the store's own worker, never one of the writer's.
    AtomicWriter writer;
    writer.writeBlocking(p, json::dump(all));
}

QCoro::Task<void> SettingsService::serialize(std::function<void()> action) {
    return coro::inBackground(&chain_, std::move(action));
}

QCoro::Task<Json> SettingsService::loadSection(const char* key) {
    const std::string k(key);
    // Reads queue behind the writes asked before them, so a load sees every
    // earlier save, and the destructor's wait covers them too.
    // The callable and its task are named first: g++ 12 destroys a lambda
    // written inside a co_await expression twice.
    auto read = [this] { return readAll(); };
    auto reading = coro::inBackground(&chain_, std::move(read));
    Json all = co_await std::move(reading);
    auto it = all.find(k);
    if (it == all.end() || it->is_null()) co_return Json::object();
    if (!it->is_object()) {
        backupBeforeWrite_ = true;
        throw sectionTypeError(key);
    }
    co_return *it;
}

QCoro::Task<void> SettingsService::saveSection(const char* key, Json value, Merge merge) {
    const std::string k(key);
    auto step = [this, k, value = std::move(value), merge]() mutable {
        bool damaged = false;
        Json all = readAll(&damaged);
        if (damaged || backupBeforeWrite_.exchange(false)) keepDamagedCopy();
        if (merge == Merge::MergeKeys) {
            Json merged = Json::object();
            auto it = all.find(k);
            if (it != all.end() && !it->is_null()) {
                if (!it->is_object()) throw sectionTypeError(k.c_str());
                merged = *it;
            }
            for (auto& [name, v] : value.items()) merged[name] = v;
            all[k] = std::move(merged);
        } else {
            all[k] = std::move(value);
        }
        writeAll(all);
    };
    co_await serialize(std::move(step));
}

QCoro::Task<AppSettings> SettingsService::loadApp() {
    Json app = co_await loadSection(kApp);
    AppSettings settings;
    try {
        settings = AppSettings::fromJson(app);
    } catch (const TypeError&) {
        // One wrongly typed key must not cost every other setting: read the
        // rest, and keep the file aside before anything overwrites it.
        SettingsReadReport report;
        settings = AppSettings::fromJson(app, &report);
        backupBeforeWrite_ = true;
        qWarning("[Settings] settings with the wrong type were reset to their defaults: %s",
                 qPrintable(report.badKeys.join(QStringLiteral(", "))));
    }
    smartGuidesEnabled = settings.canvasSmartGuides;

    struct Secret {
        QString entry;
        // The single entry of earlier versions, moved to `entry` once.
        QString legacy;
        QString AppSettings::*field;
    };
    const Secret secrets[] = {
        {apiKeyEntryFor(settings.aiProviderType), kApiKeyEntry, &AppSettings::aiApiKey},
        {backupApiKeyEntryFor(settings.aiBackupProviderType), kBackupApiKeyEntry, &AppSettings::aiBackupApiKey},
        {kEmbeddingApiKeyEntry, QString(), &AppSettings::aiEmbeddingApiKey}};
    Keychain& keychain = Keychain::instance();
    for (const Secret& s : secrets) {
        std::optional<QString> stored;
        bool fromLegacy = false;
        try {
            stored = co_await keychain.read(s.entry);
            if (!stored && !s.legacy.isEmpty()) {
                stored = co_await keychain.read(s.legacy);
                fromLegacy = stored.has_value();
            }
        } catch (const std::exception& e) {
            qWarning("[Settings] keychain read failed: %s", e.what());
        }
        if (stored) settings.*s.field = *stored;
        if (fromLegacy || (!stored && !(settings.*s.field).isEmpty())) {
            // A key of an older version or an older file moves into the
            // active preset's entry; the old entry goes only once it is there.
            try {
                co_await keychain.write(s.entry, settings.*s.field);
                if (fromLegacy) co_await keychain.remove(s.legacy);
            } catch (const std::exception& e) {
                qWarning("[Settings] keychain write failed: %s", e.what());
            }
        }
    }
    co_return settings;
}

QCoro::Task<void> SettingsService::saveInkCanvasRecentColors(QList<qint64> colors) {
    inkRecent_ = colors;
    Json list = Json::array();
    for (qint64 c : colors) list.push_back(c);
    Json keys = Json::object();
    keys["inkCanvasRecentColors"] = std::move(list);
    co_await saveSection(kApp, std::move(keys), Merge::MergeKeys);
}

QCoro::Task<void> SettingsService::saveApp(AppSettings settings) {
    if (inkRecent_) settings.inkCanvasRecentColors = *inkRecent_;
    smartGuidesEnabled = settings.canvasSmartGuides;
    co_await saveSection(kApp, settings.toJson(), Merge::Replace);

    struct Secret {
        QString entry;
        const QString& value;
    };
    const Secret secrets[] = {{apiKeyEntryFor(settings.aiProviderType), settings.aiApiKey},
                              {backupApiKeyEntryFor(settings.aiBackupProviderType), settings.aiBackupApiKey},
                              {kEmbeddingApiKeyEntry, settings.aiEmbeddingApiKey}};
    Keychain& keychain = Keychain::instance();
    std::exception_ptr failure;
    for (const Secret& s : secrets) {
        try {
            if (s.value.isEmpty()) {
                co_await keychain.remove(s.entry);
            } else {
                co_await keychain.write(s.entry, s.value);
            }
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<Json> SettingsService::loadUiAndEditor() { co_return co_await loadSection(kUiEditor); }

QCoro::Task<void> SettingsService::saveUiAndEditor(Json changedKeys) {
    if (!changedKeys.is_object() || changedKeys.empty()) co_return;
    co_await saveSection(kUiEditor, std::move(changedKeys), Merge::MergeKeys);
}

QCoro::Task<Json> SettingsService::loadTemplates() { co_return co_await loadSection(kTemplates); }

QCoro::Task<void> SettingsService::saveTemplates(Json changedKeys) {
    if (!changedKeys.is_object() || changedKeys.empty()) co_return;
    co_await saveSection(kTemplates, std::move(changedKeys), Merge::MergeKeys);
}

QCoro::Task<Json> SettingsService::loadVaultRegistry() { co_return co_await loadSection(kVaultRegistry); }

QCoro::Task<void> SettingsService::saveVaultRegistry(Json registry) {
    if (!registry.is_object() || registry.empty()) co_return;
    co_await saveSection(kVaultRegistry, std::move(registry), Merge::Replace);
}
