#include "widgets/toolbox/toolbox_controller.h"

#include <algorithm>

void ToolboxController::switchTab(int tab) {
    if (tab < 0 || tab > kLastTab || tab == tab_) return;
    tab_ = tab;
    Q_EMIT changed();
}

void ToolboxController::initFromSettings(bool introShown, int lastTab) {
    introShown_ = introShown;
    tab_ = std::clamp(lastTab, 0, int(kLastTab));
}

void ToolboxController::markIntroShown() {
    if (introShown_) return;
    introShown_ = true;
    Q_EMIT changed();
}

void ToolboxController::toggle() {
    if (open_) close();
    else open();
}

void ToolboxController::open(std::optional<int> tab) {
    if (tab) tab_ = std::clamp(*tab, 0, int(kLastTab));
    open_ = true;
    Q_EMIT changed();
}

void ToolboxController::close() {
    open_ = false;
    Q_EMIT changed();
}

void ToolboxController::openLinks() {
    linksSegment_ = 0;
    ++linksRequests_;
    open(linksTab);
}

void ToolboxController::paneLaidOut(double width) {
    const bool narrowed = lastPaneWidth_ >= kNarrowWidth && width < kNarrowWidth;
    lastPaneWidth_ = width;
    if (narrowed && open_) close();
}
