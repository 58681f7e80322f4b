#include "app/home_page/home_page_warm_up.h"

#include "app/home_page/home_page_context.h"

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

HomePageWarmUp::HomePageWarmUp(HomePageContext& context, QObject* parent) : QObject(parent), context_(context) {}

HomePageWarmUp::~HomePageWarmUp() { *alive_ = false; }

QCoro::Task<void> HomePageWarmUp::runHeavyInit() {
    namespace d = tessik::detail_heavy_init;
    if (heavyInitRunning_) co_return;
    heavyInitRunning_ = true;
    Q_EMIT heavyInitRunningChanged();
    std::weak_ptr<bool> alive = alive_;
    HomePageContext& page = context_;
    const std::optional<QString> folder = page.vaultFolder();
    QThreadPool* pool = page.services().workers;
    const std::shared_ptr<TimerSource> timers = page.services().timers;
    if (folder) {
        try {
            auto listing = coro::inBackground(pool, [root = *folder] { return d::markdownFilesUnder(root); });
            const QStringList files = co_await std::move(listing);
            for (qsizetype start = 0; start < files.size(); start += kHeavyInitSlice) {
                if (alive.expired() || !page.isMounted()) break;
                // Hands the event loop back between slices.
                auto pause = coro::sleepFor(timers, std::chrono::milliseconds(1));
                co_await std::move(pause);
                if (alive.expired() || !page.isMounted()) break;
                const QStringList slice = files.mid(start, kHeavyInitSlice);
                auto stat = coro::inBackground(pool, [slice] { d::statAll(slice); });
                co_await std::move(stat);
                ++heavyInitSlices_;
            }
            if (!alive.expired() && page.isMounted()) page.requestRebuild();
        } catch (...) {
            qWarning().noquote() << "[HomePage] vault warm-up stopped:" << failureMessage(std::current_exception());
        }
    }
    if (alive.expired()) co_return;
    heavyInitRunning_ = false;
    Q_EMIT heavyInitRunningChanged();
}
