#pragma once
// The tag graph and tag styles files when both devices changed one: the two
// versions merged against the base version kept from the last round, written
// here and uploaded, so concurrent tag edits leave no conflict copy.
#include "core/sync/sync_engine_context.h"
#include "core/sync/sync_merge.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class TagFileSync {
public:
    explicit TagFileSync(std::shared_ptr<const SyncEngineContext> ctx);

    // The entry of the version uploaded when the merged file is written here
    // and uploaded (the file as read for the upload, a save since the merge
    // included); nothing when the caller must keep a conflict copy instead. The local file is replaced
    // only while it still holds the version that was merged. The base copy
    // is the merge's base only while its hash is `agreedHash`, the version
    // the last round recorded.
    QCoro::Task<std::optional<Idx>> tryTagFileMerge(QString relativePath, QString localFile,
                                                    std::optional<QString> agreedHash);
    // Copies the tag files of the round's result into the base folder (a
    // deleted one's base copy goes); failures are ignored.
    QCoro::Task<void> saveBaseTagFiles(const MergeResult& result);

    QString baseFolder() const { return ctx_->syncFile(QStringLiteral("base_tags")); }

private:
    std::shared_ptr<const SyncEngineContext> ctx_;
};
