// The concerns of the home page, in the order they run at each step.
#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_launch.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_windows.h"
#include "app/home_page/layout/home_layout.h"

void HomePageState::createParts() {
    addPart(new HomePageLaunch(*this));
    addPart(new HomePageVault(*this));
    addPart(new ExplorerState(*this));
    addPart(new HomeLayout(*this));
    addPart(new HomePageTabs(*this));
    addPart(new HomePageWindows(*this));
}
