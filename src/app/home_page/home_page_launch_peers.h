#pragma once
// What the launch asks of the page and its vault part once the settings are
// loaded. The page answers (home_page_parts.cpp).
#include <QCoro/QCoroTask>

class HomePageLaunchPeers {
public:
    virtual ~HomePageLaunchPeers() = default;
    // Opens the last vault (asking for its password) or shows the welcome
    // screen; false when the page has no vault part.
    virtual QCoro::Task<bool> bootstrapVault() = 0;
    virtual void showWindow() = 0;
};
