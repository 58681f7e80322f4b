#include "app/home_page/home_page_launch.h"

#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_vault.h"
#include "app/notes_app.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPointer>

HomePageLaunch::HomePageLaunch(HomePageState& page) : HomePagePart(page, QStringLiteral("launch")) {}

void HomePageLaunch::firstFrameStep(HomeFrameStep step) {
    if (step == HomeFrameStep::launch) bootstrapOnLaunch();
}

QCoro::Task<void> HomePageLaunch::bootstrapOnLaunch() {
    QPointer<HomePageLaunch> self = this;
    // The window shows in the user's theme and language, not in the defaults.
    QFuture<void> loaded = page().app().whenLoaded();
    co_await loaded;
    if (!self || !page().isMounted()) co_return;
    HomePageVault* vault = page().part<HomePageVault>();
    if (!vault) {
        page().showWindow();
        co_return;
    }
    co_await vault->bootstrapOnLaunch();
}
