#pragma once
// The launch sequence of the home page, run after the first frame: it waits
// for the settings, then the vault part opens the last vault (asking for its
// password through the page's launch unlock) or shows the welcome screen;
// without a vault part the window just shows.
#include "app/home_page/home_page_launch_peers.h"
#include "app/home_page/home_page_part.h"

#include <memory>

class HomePageLaunch : public HomePagePart {
    Q_OBJECT

public:
    HomePageLaunch(HomePageContext& page, std::unique_ptr<HomePageLaunchPeers> peers);
    void firstFrameStep(HomeFrameStep step) override;

private:
    QCoro::Task<void> bootstrapOnLaunch();

    std::unique_ptr<HomePageLaunchPeers> peers_;
};
