#pragma once
// From the navigation to the toolbox: the toggle the activity taps, the
// narrow "more" panel and the right-edge swipe share, and the one-time hint
// that tells about the swipe. It sees the tabs through their context.
#include "utils/timer_source.h"

#include <QtCore/QObject>

#include <memory>

class HomePageTabsContext;

class HomePageToolboxHandOff : public QObject {
    Q_OBJECT

public:
    explicit HomePageToolboxHandOff(HomePageTabsContext& tabs);
    ~HomePageToolboxHandOff() override;

    // The toolbox of the current note's pane, opened or closed from the
    // navigation; a narrow page brings the note view on screen first.
    void toggleToolboxFromNav();
    // Once per settings file, in the narrow layout after the library loaded.
    void showToolboxSwipeHintIfNeeded();

private:
    void toggleCurrentToolbox();

    HomePageTabsContext& tabs_;
    std::unique_ptr<TimerSource::Handle> swipeHintTimer_;
};
