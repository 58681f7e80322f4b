#include "app/home_page/home_page_help.h"

#include "utils/bilingual.h"

#include "app/guide_window/guide_window.h"
#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "ui/oss_licenses_page/oss_licenses_page.h"
#include "widgets/help/command_palette/command_palette.h"
#include "widgets/help/shortcut_cheatsheet/shortcut_cheatsheet.h"
#include "widgets/help/welcome_dialog/welcome_dialog.h"

#include <QtCore/QDebug>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

HomePageHelp::HomePageHelp(HomePageContext& page, std::unique_ptr<HomePageSubWindows> windows,
                           std::function<QQuickItem*()> dialogHost)
    : HomePagePart(page, QStringLiteral("help")), windows_(std::move(windows)), dialogHost_(std::move(dialogHost)) {}

QQuickItem* HomePageHelp::dialogContext() const {
    return dialogHost_ ? dialogHost_() : nullptr;
}

QCoro::Task<void> HomePageHelp::showCommandPalette() {
    QQuickItem* context = dialogContext();
    if (paletteOpen_ || !context) co_return;
    std::weak_ptr<bool> alive = alive_;
    paletteOpen_ = true;
    co_await ::showCommandPalette(context);
    if (alive.expired()) co_return;
    paletteOpen_ = false;
}

QCoro::Task<void> HomePageHelp::showShortcutSheet() {
    QQuickItem* context = dialogContext();
    if (sheetOpen_ || !context) co_return;
    std::weak_ptr<bool> alive = alive_;
    sheetOpen_ = true;
    co_await ::showShortcutCheatsheet(context);
    if (alive.expired()) co_return;
    sheetOpen_ = false;
}

QCoro::Task<void> HomePageHelp::showFeatureTour() {
    QQuickItem* context = dialogContext();
    if (tourOpen_ || !context) co_return;
    std::weak_ptr<bool> alive = alive_;
    tourOpen_ = true;
    co_await ::showWelcomeDialog(context);
    if (alive.expired()) co_return;
    tourOpen_ = false;
}

QCoro::Task<void> HomePageHelp::showLicenses() {
    QQuickItem* context = dialogContext();
    if (licensesOpen_ || !context) co_return;
    std::weak_ptr<bool> alive = alive_;
    licensesOpen_ = true;
    co_await OssLicensesPage::show(context);
    if (alive.expired()) co_return;
    licensesOpen_ = false;
}

void HomePageHelp::openUserGuide() {
    if (!windows_->available()) return;
    QSize mainSize(1400, 900);
    std::optional<QPoint> corner;
    if (QQuickItem* context = dialogContext(); context && context->window()) {
        mainSize = context->window()->size();
        corner = context->window()->position();
    }
    try {
        windows_->createWindow(guide_window::launchArguments(context().app().settings().locale),
                               guide_window::frameFor(corner, mainSize),
                               bilingual(QStringLiteral("User Guide"), QStringLiteral("用户手册")));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[HomePage] the guide window did not open:" << e.what();
    }
}
