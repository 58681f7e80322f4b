#pragma once
// The single owner of "app_settings.json". Every save reads the whole file,
// replaces or merges one section and writes the whole file back atomically;
// the saves of one process run one after another on a private worker.
#include "core/app_settings/app_settings.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QFuture>
#include <QtCore/QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

class SettingsService {
public:
    static SettingsService& instance();

    // A store over another file (tests, tools).
    explicit SettingsService(QString filePath = {});
    ~SettingsService();

    QString filePath() const;
    // Blocks until every read and write asked so far has run (exit paths, tests).
    void waitForIdle() { chain_.waitForDone(); }

    QCoro::Task<AppSettings> loadApp();
    QCoro::Task<void> saveApp(AppSettings settings);
    // The recently picked ink colours (most recent first): only that key of
    // the "app" section is written, from the file as it is then. Whole saves
    // asked for later write this list, not the one their caller held, so a
    // copy of the settings loaded before it cannot put the old list back.
    QCoro::Task<void> saveInkCanvasRecentColors(QList<qint64> colors);

    QCoro::Task<Json> loadUiAndEditor();
    QCoro::Task<void> saveUiAndEditor(Json changedKeys);
    QCoro::Task<Json> loadTemplates();
    QCoro::Task<void> saveTemplates(Json changedKeys);
    QCoro::Task<Json> loadVaultRegistry();
    QCoro::Task<void> saveVaultRegistry(Json registry);

    // Mirror of `canvasSmartGuides`, set by every load and save of the settings.
    static std::atomic<bool> smartGuidesEnabled;

    // Keychain entry names of the three AI provider keys. The chat and the
    // backup key are kept per preset (`…EntryFor`); the bare names are the
    // single entries of earlier versions, moved to the active preset once.
    static const QString kApiKeyEntry;
    static const QString kBackupApiKeyEntry;
    static const QString kEmbeddingApiKeyEntry;
    static QString apiKeyEntryFor(const QString& preset);
    static QString backupApiKeyEntryFor(const QString& preset);
    // The key stored for a preset; empty when none or the keychain fails.
    static QCoro::Task<QString> storedApiKey(QString preset);
    static QCoro::Task<QString> storedBackupApiKey(QString preset);

private:
    enum class Merge { Replace, MergeKeys };

    QCoro::Task<Json> loadSection(const char* key);
    QCoro::Task<void> saveSection(const char* key, Json value, Merge merge);
    // Runs one read-merge-write step after every earlier step of this store.
    QCoro::Task<void> serialize(std::function<void()> action);

    // Reads the whole file; an empty object on any failure. `damaged` is set
    // when a file exists but cannot be read or is not a JSON object.
    Json readAll(bool* damaged = nullptr) const;
    void writeAll(const Json& all);
    void keepDamagedCopy();

    QString path_;
    QThreadPool chain_;
    // Set when a load met content it could not take whole; the next write
    // first keeps a copy of the file beside it.
    std::atomic<bool> backupBeforeWrite_{false};
    // The colours last given to saveInkCanvasRecentColors, if any (UI thread).
    std::optional<QList<qint64>> inkRecent_;
};
