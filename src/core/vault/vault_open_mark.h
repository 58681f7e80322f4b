#pragma once
// Which app has a vault folder open: a small file ".tessik_open.json" in it
// naming the user, machine and process, held under a lock for as long as the
// vault stays open. Another home (another user of the machine, a second
// machine on a network share) that opens the folder meanwhile finds the lock
// held, or a fresh mark of another machine where a share passes no locks, and
// is told who has it. A mark whose process is gone (its lock free) or that
// was last refreshed long ago is taken over. Its name begins with ".", so
// sync leaves it out.
#include <QtCore/QString>

#include <memory>
#include <optional>

struct VaultOpenMarkInfo {
    QString user;
    QString host;
    qint64 pid = 0;
    qint64 openedMs = 0;
    qint64 seenMs = 0;
};

class VaultOpenMark {
public:
    static constexpr const char* kFileName = ".tessik_open.json";
    // A mark of another machine not refreshed for this long is stale.
    static constexpr qint64 kStaleAfterMs = 15LL * 60 * 1000;

    struct Taken;
    // The mark of `vaultDir` for this process, or who holds it now. Blocking
    // (a lock attempt and a small read and write).
    struct Outcome {
        std::shared_ptr<Taken> taken;       // set when this process holds the mark now
        std::optional<VaultOpenMarkInfo> heldBy;  // set when another app holds it
    };
    static Outcome take(const QString& vaultDir, qint64 nowMs);
    // Writes the time into the mark again, so that another machine sees it in use.
    static void refresh(const std::shared_ptr<Taken>& taken, qint64 nowMs);
    // Gives the mark up: its file is emptied, not removed, so that an app
    // opening it at this moment locks the file the next one sees.
    static void release(const std::shared_ptr<Taken>& taken);

    // "ann on host-1" for a message.
    static QString describe(const VaultOpenMarkInfo& info);
};
