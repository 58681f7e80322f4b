#include "core/sync/sync_state_reset.h"

#include "core/sync/sync_files.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik::detail_sync_state_reset {

QString reasonOf(const std::error_code& ec) { return systemErrorText(ec.value()); }

}  // namespace tessik::detail_sync_state_reset

namespace sync_state_reset {

SyncStateResetResult resetBlocking(const QString& vaultDir) {
    namespace fs = std::filesystem;
    using tessik::detail_sync_state_reset::reasonOf;
    SyncStateResetResult result;
    const fs::path sync = fs::path(QFile::encodeName(vaultDir).toStdString()) / ".sync";
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(sync, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw IoError(QStringLiteral("Cannot read %1: %2").arg(vaultDir + QStringLiteral("/.sync"), reasonOf(ec)),
                      QStringLiteral("无法读取 %1：%2").arg(vaultDir + QStringLiteral("/.sync"), reasonOf(ec)));
    }
    if (!fs::exists(status) || !fs::is_directory(status)) return result;

    static const char* const kFiles[] = {"index.etag",  "link_state.json",      "index.base.json", "conflicts.json",
                                         "verify.tmp", "verify.tmp.sync.tmp", "mk.json.tmp"};
    static const char* const kFolders[] = {"base_notes", "base_tags", "merge_tmp"};

    for (const char* name : kFiles) {
        const QString n = QString::fromLatin1(name);
        const fs::path p = sync / name;
        std::error_code lookup;
        const fs::file_status st = fs::symlink_status(p, lookup);
        if (lookup || !fs::exists(st)) continue;
        const bool link = fs::is_symlink(st);
        const QString label = link ? n + QStringLiteral(" (link)") : n;
        // unlink() removes a link itself and refuses a folder, as a file removal should.
        if (::unlink(p.c_str()) == 0) {
            result.removed << label;
        } else {
            result.failed << label + QStringLiteral(": ") + systemErrorText(errno);
        }
    }
    for (const char* name : kFolders) {
        const QString n = QString::fromLatin1(name) + QLatin1Char('/');
        const fs::path p = sync / name;
        std::error_code lookup;
        const fs::file_status st = fs::symlink_status(p, lookup);
        if (lookup || !fs::exists(st)) continue;
        std::error_code removal;
        if (fs::is_symlink(st)) {
            fs::remove(p, removal);
            if (!removal) result.removed << n + QStringLiteral(" (link)");
            else result.failed << n + QStringLiteral(" (link): ") + reasonOf(removal);
            continue;
        }
        fs::remove_all(p, removal);
        if (!removal) result.removed << n;
        else result.failed << n + QStringLiteral(": ") + reasonOf(removal);
    }
    return result;
}

}  // namespace sync_state_reset

QCoro::Task<SyncStateResetResult> resetSyncState(QString vaultDir) {
    auto reset = [vaultDir] { return sync_state_reset::resetBlocking(vaultDir); };
    SyncStateResetResult result = co_await sync_files::run(std::move(reset));
    co_return result;
}
