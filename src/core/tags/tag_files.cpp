#include "core/tags/tag_files.h"

#include "foundation/io/atomic_file.h"
#include "foundation/io/process_pools.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace {

// One worker hands the writes to the atomic writer in the order they were
// started, so of two overlapping saves of a file the later state lands last.
QThreadPool* serialWrites() {
    static QThreadPool* pool = newProcessPool(1);
    return pool;
}

IoError untouchedError(const QString& path) {
    return IoError(QStringLiteral("The tag file %1 could not be read and was left untouched").arg(path),
                   QStringLiteral("无法读取标签文件 %1，已保持原样").arg(path), QStringLiteral("write_failed"));
}

// Per-folder state shared by the functions of one vault.
struct VaultTagFileState {
    QString folder;
    // Copies of unreadable files under way; a write of the key waits for its copy.
    QHash<QString, std::shared_ptr<QFuture<bool>>> asideJobs;
    // Files that exist but could not be read at all: never overwritten blindly.
    QSet<QString> blocked;
};

}  // namespace

namespace tag_files {

QString pathFor(const QString& folder, const QString& key) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plain.match(key).hasMatch()) {
        throw ArgumentError(QStringLiteral("Invalid tag file key: ") + key, QStringLiteral("无效的标签文件键：") + key,
                            QStringLiteral("invalid_key"));
    }
    return folder + QLatin1Char('/') + key + QStringLiteral(".json");
}

}  // namespace tag_files

TagFiles TagFiles::forVaultFolder(const QString& folder) {
    auto state = std::make_shared<VaultTagFileState>();
    state->folder = folder;
    TagFiles files;

    // Coroutine lambdas copy their captures into locals first: the frame must
    // not point into a std::function that a vault switch may destroy.
    files.read = [state](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        const std::shared_ptr<VaultTagFileState> st = state;
        const QString path = tag_files::pathFor(st->folder, key);
        auto job = [path] { return atomic_file::readIfExists(path); };
        auto task = coro::inBackground(std::move(job));
        try {
            std::optional<QByteArray> bytes = co_await std::move(task);
            co_return bytes;
        } catch (const IoError&) {
            st->blocked.insert(key);
            throw;
        }
    };

    files.setAside = [state](QString key, QByteArray bytes) {
        const QString path = tag_files::pathFor(state->folder, key);
        const QString aside = atomic_file::damagedCopyPath(path);
        qWarning("[TagFiles] keeping a copy of the unreadable %s as %s", qPrintable(path), qPrintable(aside));
        auto copy = [aside, bytes] {
            try {
                atomic_file::writeAndSync(aside, bytes);
                return true;
            } catch (const std::exception& e) {
                qWarning("[TagFiles] could not keep the copy %s: %s", qPrintable(aside), e.what());
                return false;
            }
        };
        state->asideJobs.insert(
            key, std::make_shared<QFuture<bool>>(thread_hand_over::run(QThreadPool::globalInstance(), std::move(copy))));
    };

    files.write = [state](QString key, QByteArray text) -> QCoro::Task<void> {
        const std::shared_ptr<VaultTagFileState> st = state;
        const QString path = tag_files::pathFor(st->folder, key);
        if (st->blocked.contains(key)) throw untouchedError(path);
        // Taken now, on the calling thread: the job order is the call order.
        const std::shared_ptr<QFuture<bool>> aside = st->asideJobs.value(key);
        auto job = [path, text, aside] {
            if (aside) {
                QFuture<bool> copied = *aside;
                copied.waitForFinished();
                thread_hand_over::takenOver(copied);
                if (!copied.result()) throw untouchedError(path);
            }
            AtomicWriter().writeBlocking(path, text);
        };
        auto writing = coro::inBackground(serialWrites(), std::move(job));
        co_await std::move(writing);
        // Only the copy this write waited for is done; a newer one keeps its place.
        if (aside && st->asideJobs.value(key) == aside) st->asideJobs.remove(key);
    };

    files.readLegacyStyles = [state]() -> QCoro::Task<std::optional<QByteArray>> {
        const QString path = state->folder + QStringLiteral("/tag_styles.json");
        auto job = [path] { return atomic_file::readIfExists(path); };
        auto task = coro::inBackground(std::move(job));
        std::optional<QByteArray> bytes = co_await std::move(task);
        co_return bytes;
    };
    return files;
}
