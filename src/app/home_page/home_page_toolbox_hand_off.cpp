// From the navigation to the toolbox: the toggle the activity taps, the
// narrow "more" panel and the right-edge swipe share, and the one-time hint
// that tells about the swipe.
#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/page_snack.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

void HomePageTabs::toggleToolboxFromNav() {
    if (!context().currentNote()) {
        showSnack(bilingual(QStringLiteral("Create or open a vault from the left panel"),
                            QStringLiteral("请在左侧创建或打开笔记库")));
        return;
    }
    if (peers_->narrowLayout() && !peers_->sidebarCollapsed()) {
        // The note view comes on screen first; its pane opens the drawer once laid out.
        peers_->setSidebarCollapsed(true);
        QPointer<HomePageTabs> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self && self->context().isMounted()) self->toggleCurrentToolbox();
        });
        return;
    }
    toggleCurrentToolbox();
}

void HomePageTabs::toggleCurrentToolbox() {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) return;
    const EditorPaneKeyPtr key = paneKeys_.value(current->file());
    if (key && key->isMounted()) {
        key->currentState()->part<EditorPaneToolbox>()->toggleToolbox();
    } else if (singleEditorKey_ && singleEditorKey_->isMounted()) {
        singleEditorKey_->currentState()->part<EditorPaneToolbox>()->toggleToolbox();
    }
}

void HomePageTabs::showToolboxSwipeHintIfNeeded() {
    if (!peers_->toolboxSwipeHintPending() || !peers_->narrowLayout()) return;
    // Recorded before it shows: an app ending in the next 800 ms never shows it again.
    peers_->markToolboxSwipeHintShown();
    QPointer<HomePageTabs> self = this;
    swipeHintTimer_ = context().services().timers->startSingleShot(std::chrono::milliseconds(800), [self] {
        if (!self || !self->context().isMounted()) return;
        SnackMessage hint;
        hint.text = bilingual(QStringLiteral("Swipe left from the right edge to open Toolbox"),
                              QStringLiteral("从右边缘向左滑动以打开工具箱"));
        hint.icon = QStringLiteral("swipe_left");
        self->context().showSnack(std::move(hint), std::chrono::seconds(4));
    });
}
