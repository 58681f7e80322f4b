#pragma once
// The launch sequence of the home page, run after the first frame. For now
// it waits for the settings and shows and focuses the window; opening the
// last vault (asking for its password through
// HomePageState::requestLaunchPassword) or showing the welcome screen joins
// it with the vault subsystem.
#include "app/home_page/home_page_part.h"

class HomePageLaunch : public HomePagePart {
    Q_OBJECT

public:
    explicit HomePageLaunch(HomePageState& page);
    void firstFrameStep(HomeFrameStep step) override;

private:
    QCoro::Task<void> bootstrapOnLaunch();
};
