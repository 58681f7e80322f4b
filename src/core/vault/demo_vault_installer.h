#pragma once
// Installs the example library: a ZIP of a complete vault unpacked into a
// folder and marked with ".builtin_demo". Entries are checked before any
// byte is written (no absolute paths, no "..", no links), and a folder of the
// user that happens to carry the same name is never deleted or reused.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QString>

#include <memory>
#include <optional>

struct DemoVaultMeta {
    QString lang;
    QString bundleVersion = QStringLiteral("unknown");
    qint64 noteCount = 0;

    // nullopt unless a JSON object with a non-empty text "lang".
    static std::optional<DemoVaultMeta> tryParse(const QByteArray& text);
    // {"lang", "bundle_version", "note_count"}: the marker file's content.
    Json toJson() const;
};

// Where the example library's assets come from. Blocking; called on a worker.
class DemoVaultAssets {
public:
    static inline const QString kMetaAsset = QStringLiteral("assets/demo_vault/demo_meta.json");
    static inline const QString kBundleAsset = QStringLiteral("assets/demo_vault/bundle.zip");

    virtual ~DemoVaultAssets() = default;
    virtual std::optional<QByteArray> load(const QString& name) = 0;
};

// The application's own example library, generated from our notes and sealed
// with the built-in example password.
class BuiltInDemoVaultAssets : public DemoVaultAssets {
public:
    explicit BuiltInDemoVaultAssets(int iterations = 600000) : iterations_(iterations) {}
    std::optional<QByteArray> load(const QString& name) override;

private:
    int iterations_;
};

class DemoVaultInstaller {
public:
    static constexpr const char* kMarkerFile = ".builtin_demo";
    // The default of the "exampleVaultPassword" setting.
    static inline const QString kBuiltInPassword = QStringLiteral("tessik-examples");

    static DemoVaultInstaller& instance();
    explicit DemoVaultInstaller(std::shared_ptr<DemoVaultAssets> assets);

    // Loaded once per installer, also when that load failed.
    QCoro::Task<std::optional<DemoVaultMeta>> loadMeta();
    QCoro::Task<bool> isAvailable();
    // The installed folder; nullopt when there is no example library. An
    // existing example folder is reused unless `overwrite`; a folder of the
    // same name that is not one is left alone and "<name> (2)" … is used.
    QCoro::Task<std::optional<QString>> install(QString name, bool overwrite, QString parent);
    static QCoro::Task<bool> isInstalledDemo(QString folder);

    // The configured example password when `folder` is an installed example
    // library and the password opens it; otherwise the user is asked.
    static QCoro::Task<std::optional<QString>> passwordFor(QString folder, QString configured);
    // What the user is told when the example password is used for them.
    static QString publicPasswordNotice(const QString& password);
    // "Tessik Examples" / "Tessik 示例库".
    static QString defaultFolderName();

    // Unpacks every file entry under `folder`. IoError, before anything is
    // written, when an entry is a link or its name could leave the folder.
    static void unpackZip(const QByteArray& zip, const QString& folder);

private:
    std::shared_ptr<DemoVaultAssets> assets_;
    std::optional<QFuture<std::optional<DemoVaultMeta>>> metaLoad_;
};
