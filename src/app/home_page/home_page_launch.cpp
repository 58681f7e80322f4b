#include "app/home_page/home_page_launch.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPointer>

HomePageLaunch::HomePageLaunch(HomePageContext& page, std::unique_ptr<HomePageLaunchPeers> peers)
    : HomePagePart(page, QStringLiteral("launch")), peers_(std::move(peers)) {}

void HomePageLaunch::firstFrameStep(HomeFrameStep step) {
    if (step == HomeFrameStep::launch) bootstrapOnLaunch();
}

QCoro::Task<void> HomePageLaunch::bootstrapOnLaunch() {
    QPointer<HomePageLaunch> self = this;
    // The window shows in the user's theme and language, not in the defaults.
    QFuture<void> loaded = context().app().whenLoaded();
    co_await loaded;
    if (!self || !context().isMounted()) co_return;
    const bool opening = co_await peers_->bootstrapVault();
    if (!opening && self) peers_->showWindow();
}
