#include "core/sync/tag_file_sync.h"

#include "core/sync/sync_files.h"
#include "core/sync/tag_graph_merge.h"
#include "utils/bilingual.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tessik::detail_tag_file_sync {

struct Inputs {
    Json local;
    Json remote;
    std::optional<Json> base;
    QString localHash;
};

Json objectOf(const QByteArray& bytes, const QString& what) {
    std::optional<Json> j = json::parseObject(bytes);
    if (!j) {
        throw TypeError(QStringLiteral("%1 is not a JSON object").arg(what),
                        QStringLiteral("%1 不是 JSON 对象").arg(what));
    }
    return std::move(*j);
}

}  // namespace tessik::detail_tag_file_sync

TagFileSync::TagFileSync(std::shared_ptr<const SyncEngineContext> ctx) : ctx_(std::move(ctx)) {}

QCoro::Task<std::optional<Idx>> TagFileSync::tryTagFileMerge(QString relativePath, QString localFile,
                                                             std::optional<QString> agreedHash) {
    namespace d = tessik::detail_tag_file_sync;
    const QString name = sync_paths::fileNameOf(relativePath);
    const QString tmpDir = ctx_->syncFile(QStringLiteral("merge_tmp"));
    const QString downloaded = tmpDir + QLatin1Char('/') + name;
    try {
        auto mk = [tmpDir] { sync_files::makeFolders(tmpDir); };
        co_await sync_files::run(std::move(mk));
        co_await ctx_->client->downloadFile(ctx_->vaultId, relativePath, downloaded);
    } catch (const std::exception& e) {
        ctx_->error(bilingual(QStringLiteral("[TagMerge] Download remote %1 failed: %2"),
                              QStringLiteral("[TagMerge] 下载远端 %1 失败: %2"))
                        .arg(relativePath, failureMessage(e)));
        co_return std::nullopt;
    }

    std::optional<Idx> merged;
    try {
        const QString basePath = baseFolder() + QLatin1Char('/') + name;
        auto read = [localFile, downloaded, basePath, agreedHash] {
            d::Inputs in;
            const QByteArray localBytes = sync_files::readAll(localFile);
            in.localHash = QString::fromLatin1(QCryptographicHash::hash(localBytes, QCryptographicHash::Sha256).toHex());
            in.local = d::objectOf(localBytes, QStringLiteral("The local tag file"));
            in.remote = d::objectOf(sync_files::readAll(downloaded), QStringLiteral("The remote tag file"));
            // A damaged base is no base, nor one ahead of the record (its
            // round's index write was refused, or the round ended before it):
            // it holds this device's own edits, and would hand the other side
            // every tag both changed.
            if (sync_files::holdsVersion(basePath, agreedHash)) {
                try {
                    in.base = json::parseObject(sync_files::readAll(basePath));
                } catch (const std::exception&) {
                }
            }
            return in;
        };
        const d::Inputs in = co_await sync_files::run(std::move(read));
        QByteArray text;
        if (name == QLatin1String("tag_graph_v2.json")) {
            const TagGraphMergeResult r = tag_graph_merge::tagGraphMerge(in.base, in.local, in.remote);
            text = r.text;
            ctx_->log(bilingual(QStringLiteral("🔀 %1 (tag merge: %2 added, %3 auto, %4 LWW)"),
                                QStringLiteral("🔀 %1 (标签合并: %2 新增, %3 自动, %4 LWW)"))
                          .arg(relativePath)
                          .arg(r.addedCount)
                          .arg(r.autoCount)
                          .arg(r.lwwCount));
        } else {
            text = tag_graph_merge::tagStylesMerge(in.base, in.local, in.remote);
            ctx_->log(bilingual(QStringLiteral("🔀 %1 (style merge succeeded)"), QStringLiteral("🔀 %1 (样式合并成功)"))
                          .arg(relativePath));
        }
        // The tag store may have saved the file meanwhile: its save is kept and the merge steps back.
        const bool replaced = co_await sync_files::replaceIfHash(localFile, text, in.localHash);
        if (!replaced) {
            throw IoError(QStringLiteral("the local file changed while it was merged"),
                          QStringLiteral("本地文件在合并期间已更改"));
        }
        auto again = [localFile] { return sync_files::readVersion(localFile); };
        std::optional<sync_files::FileRead> now = co_await sync_files::run(std::move(again));
        if (!now) {
            throw IoError(QStringLiteral("the local file changed while it was merged"),
                          QStringLiteral("本地文件在合并期间已更改"));
        }
        co_await ctx_->client->uploadBytes(ctx_->vaultId, relativePath, std::move(now->bytes));
        co_await sync_files::writeFile(basePath, text);
        merged = now->entry;
    } catch (const std::exception& e) {
        ctx_->log(bilingual(QStringLiteral("[TagMerge] %1 merge failed: %2"), QStringLiteral("[TagMerge] %1 合并失败: %2"))
                      .arg(relativePath, failureMessage(e)));
    }
    auto cleanUp = [downloaded] {
        try {
            sync_files::removeFile(downloaded);
        } catch (const std::exception&) {
        }
    };
    co_await sync_files::run(std::move(cleanUp));
    co_return merged;
}

QCoro::Task<void> TagFileSync::saveBaseTagFiles(const MergeResult& result) {
    QList<QPair<QString, bool>> files;  // (path, deleted)
    for (const auto& [path, m] : result) {
        if (tag_graph_merge::isTagFile(path)) files << qMakePair(path, m.action == MergeAction::delete_);
    }
    for (const auto& [path, deleted] : files) {
        const QString basePath = baseFolder() + QLatin1Char('/') + sync_paths::fileNameOf(path);
        const QString local = ctx_->pathOf(path);
        try {
            if (deleted) {
                auto remove = [basePath] { sync_files::removeFile(basePath); };
                co_await sync_files::run(std::move(remove));
                continue;
            }
            auto read = [local]() -> std::optional<QByteArray> {
                if (!QFileInfo(local).isFile()) return std::nullopt;
                return sync_files::readAll(local);
            };
            const std::optional<QByteArray> bytes = co_await sync_files::run(std::move(read));
            if (bytes) co_await sync_files::writeFile(basePath, *bytes);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[TagMerge] base copy of" << path << "not saved:" << e.what();
        }
    }
}
