#pragma once
// The home page's help: the command palette, the shortcut sheet, the
// feature tour, the user guide window and the licences page.
#include "app/home_page/home_page_part.h"
#include "app/home_page/home_page_sub_windows.h"

#include <QCoro/QCoroTask>

#include <functional>

class QQuickItem;

class HomePageHelp : public HomePagePart {
    Q_OBJECT

public:
    // The guide's window, and where the dialogs open (none before the view gave one).
    HomePageHelp(HomePageContext& page, std::unique_ptr<HomePageSubWindows> windows, std::function<QQuickItem*()> dialogHost);

    // One of each at a time: a second ask while it is shown does nothing.
    QCoro::Task<void> showCommandPalette();
    Q_INVOKABLE void openCommandPalette() {
        auto opening = showCommandPalette();
        Q_UNUSED(opening)
    }
    bool paletteOpen() const { return paletteOpen_; }
    QCoro::Task<void> showShortcutSheet();
    Q_INVOKABLE void openShortcutSheet() {
        auto opening = showShortcutSheet();
        Q_UNUSED(opening)
    }
    QCoro::Task<void> showFeatureTour();
    Q_INVOKABLE void openFeatureTour() {
        auto opening = showFeatureTour();
        Q_UNUSED(opening)
    }

    // One more guide window each time, beside this one; failures are logged.
    Q_INVOKABLE void openUserGuide();
    // Over whatever is shown (the about dialog opens it).
    QCoro::Task<void> showLicenses();
    Q_INVOKABLE void openLicenses() {
        auto opening = showLicenses();
        Q_UNUSED(opening)
    }

private:
    QQuickItem* dialogContext() const;

    std::unique_ptr<HomePageSubWindows> windows_;
    std::function<QQuickItem*()> dialogHost_;
    bool paletteOpen_ = false;
    bool sheetOpen_ = false;
    bool tourOpen_ = false;
    bool licensesOpen_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
