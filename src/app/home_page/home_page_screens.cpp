#include "app/home_page/home_page_screens.h"

#include "app/home_page/home_page_context.h"

HomePageScreens::HomePageScreens(HomePageContext& context, std::function<QString()> screen, QObject* parent)
    : QObject(parent), context_(context), screen_(std::move(screen)) {
    screenViews_.insert(QStringLiteral("gate"), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/app/home_page/VaultGateView.qml")));
}

bool HomePageScreens::vaultWindowShown() const {
    if (screen_() != QStringLiteral("main")) return false;
    return !screensReported_ || shownScreen_ == QStringLiteral("main");
}

void HomePageScreens::whenVaultWindowShown(QObject* receiver, std::function<void()> then) {
    if (vaultWindowShown()) {
        then();
        return;
    }
    vaultWindowWaiters_.append({QPointer<QObject>(receiver), std::move(then)});
}

void HomePageScreens::screenShown(const QString& screen) {
    screensReported_ = true;
    shownScreen_ = screen;
    runVaultWindowWaiters();
}

void HomePageScreens::runVaultWindowWaiters() {
    if (vaultWindowWaiters_.isEmpty() || !vaultWindowShown()) return;
    const auto waiting = std::exchange(vaultWindowWaiters_, {});
    for (const auto& [receiver, then] : waiting) {
        if (receiver) then();
    }
}

void HomePageScreens::dropMainViewOnceShown() {
    if (mainViewWanted_ && screen_() == QStringLiteral("main")) setMainViewAhead(false);
}

void HomePageScreens::setMainViewAhead(bool ahead) {
    mainViewWanted_ = ahead;
    // Not before the first screen's frame: its files would wait behind the
    // main frame's on the type loader's thread.
    ahead = ahead && !context_.awaitsFirstFrame();
    if (ahead == mainViewAhead_) return;
    mainViewAhead_ = ahead;
    Q_EMIT mainViewAheadChanged();
}

void HomePageScreens::firstFrameDrawn() {
    if (mainViewWanted_) setMainViewAhead(true);
}
