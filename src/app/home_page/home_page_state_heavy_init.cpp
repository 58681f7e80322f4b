// Reads the file-system status of every Markdown file of the open vault once
// after start-up, so the first listing and search do not pay for a cold
// file cache. Nothing of it is kept.
#include "app/home_page/home_page_state.h"

#include "utils/coro.h"
#include "utils/coro_timing.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>

namespace tessik::detail_heavy_init {

QStringList markdownFilesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive)) out << path;
    }
    return out;
}

void statAll(const QStringList& paths) {
    for (const QString& p : paths) {
        QFileInfo info(p);
        info.size();
    }
}

}  // namespace tessik::detail_heavy_init

QCoro::Task<void> HomePageState::runHeavyInit() {
    namespace d = tessik::detail_heavy_init;
    if (heavyInitRunning_) co_return;
    heavyInitRunning_ = true;
    Q_EMIT heavyInitRunningChanged();
    std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> folder = vaultFolder_;
    QThreadPool* pool = services_.workers;
    if (folder) {
        try {
            auto listing = coro::inBackground(pool, [root = *folder] { return d::markdownFilesUnder(root); });
            const QStringList files = co_await std::move(listing);
            for (qsizetype start = 0; start < files.size(); start += kHeavyInitSlice) {
                if (alive.expired() || !mounted_) break;
                // Hands the event loop back between slices.
                auto pause = coro::sleepFor(services_.timers, std::chrono::milliseconds(1));
                co_await std::move(pause);
                if (alive.expired() || !mounted_) break;
                const QStringList slice = files.mid(start, kHeavyInitSlice);
                auto stat = coro::inBackground(pool, [slice] { d::statAll(slice); });
                co_await std::move(stat);
                ++heavyInitSlices_;
            }
            if (!alive.expired() && mounted_) Q_EMIT rebuildRequested();
        } catch (...) {
            qWarning().noquote() << "[HomePage] vault warm-up stopped:" << failureMessage(std::current_exception());
        }
    }
    if (alive.expired()) co_return;
    heavyInitRunning_ = false;
    Q_EMIT heavyInitRunningChanged();
}
