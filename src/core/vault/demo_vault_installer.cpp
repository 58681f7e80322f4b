#include "core/vault/demo_vault_installer.h"

#include "core/backup/zip_archive.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/private_files.h"
#include "core/vault/example_vault_builder.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_layout.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/thread_hand_over.h"
#include "utils/json_read.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QUuid>

#include <cmath>

namespace {

IoError unsafeEntry(const QString& name) {
    return IoError(QStringLiteral("The example library contains an unsafe entry: ") + name,
                   QStringLiteral("示例库包含不安全的条目：") + name, QStringLiteral("unsafe_zip_entry"));
}

// The entry's path parts, or nullopt when the name could point outside.
std::optional<QStringList> safeParts(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':'))) {
        return std::nullopt;
    }
    QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        if (!vault_names::isSafePathPart(p)) return std::nullopt;
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts;
}

bool isRealDir(const QString& path) {
    const QFileInfo fi(path);
    return fi.isDir() && !fi.isSymLink();
}

}  // namespace

// ---- Metadata --------------------------------------------------------------

std::optional<DemoVaultMeta> DemoVaultMeta::tryParse(const QByteArray& text) {
    try {
        const std::optional<Json> j = json::parseObject(text);
        if (!j) return std::nullopt;
        const auto lang = j->find("lang");
        if (lang == j->end() || !lang->is_string() || lang->get<std::string>().empty()) return std::nullopt;
        DemoVaultMeta m;
        m.lang = json::toQ(lang->get<std::string>());
        if (auto v = j->find("bundle_version"); v != j->end()) {
            if (!v->is_string()) return std::nullopt;
            m.bundleVersion = json::toQ(v->get<std::string>());
        }
        if (auto n = j->find("note_count"); n != j->end()) {
            if (!n->is_number()) return std::nullopt;
            m.noteCount = json_read::truncatedInteger(*n).value_or(0);
        }
        return m;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json DemoVaultMeta::toJson() const {
    Json j = Json::object();
    j["lang"] = json::toStd(lang);
    j["bundle_version"] = json::toStd(bundleVersion);
    j["note_count"] = noteCount;
    return j;
}

std::optional<QByteArray> BuiltInDemoVaultAssets::load(const QString& name) {
    if (name == kMetaAsset) {
        DemoVaultMeta m;
        m.lang = QStringLiteral("en+zh");
        m.bundleVersion = QString::fromLatin1(example_vault::kBundleVersion);
        m.noteCount = example_vault::kNoteCount;
        return json::dump(m.toJson());
    }
    if (name == kBundleAsset) return example_vault::buildBundleZip(DemoVaultInstaller::kBuiltInPassword, iterations_);
    return std::nullopt;
}

// ---- Installer -------------------------------------------------------------

DemoVaultInstaller& DemoVaultInstaller::instance() {
    static DemoVaultInstaller installer(std::make_shared<BuiltInDemoVaultAssets>());
    return installer;
}

DemoVaultInstaller::DemoVaultInstaller(std::shared_ptr<DemoVaultAssets> assets) : assets_(std::move(assets)) {}

QString DemoVaultInstaller::defaultFolderName() {
    return bilingual(QStringLiteral("Tessik Examples"), QStringLiteral("Tessik 示例库"));
}

QString DemoVaultInstaller::publicPasswordNotice(const QString& password) {
    return bilingual(QStringLiteral("This is the example library. Its password \"%1\" is public, so do not keep "
                                    "private notes in it.")
                         .arg(password),
                     QStringLiteral("这是示例库。它的密码“%1”是公开的，请不要在其中保存私人笔记。").arg(password));
}

QCoro::Task<std::optional<DemoVaultMeta>> DemoVaultInstaller::loadMeta() {
    if (!metaLoad_) {
        std::shared_ptr<DemoVaultAssets> assets = assets_;
        metaLoad_ = thread_hand_over::run(QThreadPool::globalInstance(), [assets]() -> std::optional<DemoVaultMeta> {
            try {
                const std::optional<QByteArray> text = assets->load(DemoVaultAssets::kMetaAsset);
                return text ? DemoVaultMeta::tryParse(*text) : std::nullopt;
            } catch (const std::exception& e) {
                qWarning().noquote() << "[DemoVault] loading the metadata failed:" << e.what();
                return std::nullopt;
            }
        });
    }
    QFuture<std::optional<DemoVaultMeta>> load = *metaLoad_;
    // Awaited as a plain future, so the result is read only once it is taken over.
    QFuture<void> loaded(load);
    co_await loaded;
    thread_hand_over::takenOver(load);
    co_return load.result();
}

QCoro::Task<bool> DemoVaultInstaller::isAvailable() {
    const std::optional<DemoVaultMeta> meta = co_await loadMeta();
    co_return meta.has_value();
}

QCoro::Task<bool> DemoVaultInstaller::isInstalledDemo(QString folder) {
    auto check = [folder] { return QFileInfo(QDir(folder).filePath(QString::fromLatin1(kMarkerFile))).isFile(); };
    const bool installed = co_await coro::inBackground(std::move(check));
    co_return installed;
}

void DemoVaultInstaller::unpackZip(const QByteArray& zip, const QString& folder) {
    zip_archive::Reader reader(zip);
    // Every entry is checked before the first byte is written.
    QList<QPair<zip_archive::EntryInfo, QStringList>> files;
    for (const zip_archive::EntryInfo& e : reader.entries()) {
        if (e.isSymlink) throw unsafeEntry(e.name);
        const std::optional<QStringList> parts = safeParts(e.name);
        if (!parts) throw unsafeEntry(e.name);
        if (e.isDirectory) continue;
        files.append({e, *parts});
    }
    const QDir root(folder);
    for (const auto& [entry, parts] : files) {
        const QString target = root.filePath(parts.join(QLatin1Char('/')));
        if (!private_files::makeFolders(QFileInfo(target).absolutePath())) {
            throw IoError(QStringLiteral("Cannot create the folder for ") + target,
                          QStringLiteral("无法为以下文件创建文件夹：") + target, QStringLiteral("mkdir_failed"));
        }
        atomic_file::writeAndSync(target, reader.readAll(entry));
    }
}

QCoro::Task<std::optional<QString>> DemoVaultInstaller::install(QString name, bool overwrite, QString parent) {
    const std::optional<DemoVaultMeta> meta = co_await loadMeta();
    if (!meta) co_return std::nullopt;
    vault_names::requireSafePathPart(name, "folder name");
    std::shared_ptr<DemoVaultAssets> assets = assets_;
    const DemoVaultMeta m = *meta;
    auto work = [assets, m, name, overwrite, parent]() -> std::optional<QString> {
        const QDir parentDir(parent);
        QString target = parentDir.filePath(name);
        // Only an example library of ours may be reused or replaced.
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
            const bool ours = isRealDir(target) && QFileInfo(QDir(target).filePath(QString::fromLatin1(kMarkerFile))).isFile();
            if (ours) {
                if (!overwrite && QFileInfo::exists(QDir(target).filePath(QStringLiteral("mk.json")))) return target;
                if (!QDir(target).removeRecursively()) {
                    throw IoError(QStringLiteral("Cannot remove the old example library ") + target,
                                  QStringLiteral("无法删除旧的示例库 ") + target, QStringLiteral("remove_failed"));
                }
                break;
            }
            target = parentDir.filePath(QStringLiteral("%1 (%2)").arg(name).arg(n));
        }
        const std::optional<QByteArray> bundle = assets->load(DemoVaultAssets::kBundleAsset);
        if (!bundle) return std::nullopt;

        // Unpacked beside the target and renamed into place, so a failure
        // never leaves a half library that looks installed.
        const QString staging = parentDir.filePath(QStringLiteral(".") + name + QStringLiteral(".partial-") +
                                                   QUuid::createUuid().toString(QUuid::Id128).left(8));
        if (!private_files::makeFolders(staging)) {
            throw IoError(QStringLiteral("Cannot create the folder ") + staging,
                          QStringLiteral("无法创建文件夹 ") + staging, QStringLiteral("mkdir_failed"));
        }
        try {
            unpackZip(*bundle, staging);
            atomic_file::writeAndSync(QDir(staging).filePath(QString::fromLatin1(kMarkerFile)), json::dump(m.toJson()));
            if (!QDir().rename(staging, target)) {
                throw IoError(QStringLiteral("Cannot move the example library into ") + target,
                              QStringLiteral("无法将示例库移动到 ") + target, QStringLiteral("rename_failed"));
            }
        } catch (...) {
            QDir(staging).removeRecursively();
            throw;
        }
        return target;
    };
    const std::optional<QString> installed = co_await coro::inBackground(std::move(work));
    if (installed) qDebug().noquote() << "[DemoVault] example library at" << *installed;
    co_return installed;
}

QCoro::Task<std::optional<QString>> DemoVaultInstaller::passwordFor(QString folder, QString configured) {
    if (configured.isEmpty()) co_return std::nullopt;
    const bool demo = co_await isInstalledDemo(folder);
    if (!demo) co_return std::nullopt;
    const bool opens = co_await EncryptedRepo::verifyPasswordForVault(folder, configured);
    if (!opens) co_return std::nullopt;
    co_return configured;
}
