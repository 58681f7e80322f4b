// The concerns of the home page, in the order they run at each step.
#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_launch.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/home_page_state.h"

void HomePageState::createParts() {
    addPart(new HomePageLaunch(*this));
    addPart(new ExplorerState(*this));
    addPart(new HomeLayout(*this));
}
