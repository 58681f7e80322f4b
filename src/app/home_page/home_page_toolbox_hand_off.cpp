#include "app/home_page/home_page_toolbox_hand_off.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tabs_context.h"
#include "app/home_page/home_page_tabs_peers.h"
#include "app/home_page/page_snack.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

HomePageToolboxHandOff::HomePageToolboxHandOff(HomePageTabsContext& tabs) : tabs_(tabs) {}

HomePageToolboxHandOff::~HomePageToolboxHandOff() = default;

void HomePageToolboxHandOff::toggleToolboxFromNav() {
    if (!tabs_.page().currentNote()) {
        tabs_.showSnack(bilingual(QStringLiteral("Create or open a vault from the left panel"),
                                  QStringLiteral("请在左侧创建或打开笔记库")),
                        1500);
        return;
    }
    if (tabs_.peers().narrowLayout() && !tabs_.peers().sidebarCollapsed()) {
        // The note view comes on screen first; its pane opens the drawer once laid out.
        tabs_.peers().setSidebarCollapsed(true);
        QPointer<HomePageToolboxHandOff> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self && self->tabs_.page().isMounted()) self->toggleCurrentToolbox();
        });
        return;
    }
    toggleCurrentToolbox();
}

void HomePageToolboxHandOff::toggleCurrentToolbox() {
    // The current note's pane: its tab's, else the one pane.
    if (EditorPaneState* pane = tabs_.activeEditor()) pane->part<EditorPaneToolbox>()->toggleToolbox();
}

void HomePageToolboxHandOff::showToolboxSwipeHintIfNeeded() {
    if (!tabs_.peers().toolboxSwipeHintPending() || !tabs_.peers().narrowLayout()) return;
    // Recorded before it shows: an app ending in the next 800 ms never shows it again.
    tabs_.peers().markToolboxSwipeHintShown();
    QPointer<HomePageToolboxHandOff> self = this;
    swipeHintTimer_ = tabs_.page().services().timers->startSingleShot(std::chrono::milliseconds(800), [self] {
        if (!self || !self->tabs_.page().isMounted()) return;
        SnackMessage hint;
        hint.text = bilingual(QStringLiteral("Swipe left from the right edge to open Toolbox"),
                              QStringLiteral("从右边缘向左滑动以打开工具箱"));
        hint.icon = QStringLiteral("swipe_left");
        self->tabs_.page().showSnack(std::move(hint), std::chrono::seconds(4));
    });
}
