#include "ui/tag_center/widgets/tag_action_context.h"

#include "core/tags/tag_service.h"

#include <QtGui/QGuiApplication>

namespace tag_center {

bool TagActionContext::mounted() const {
    if (mountedTest) return mountedTest();
    return item && item->window() && item->isVisible();
}

TagServiceV2& TagActionContext::tags() const { return store ? *store : TagServiceV2::instance(); }

std::shared_ptr<TimerSource> TagActionContext::timerSource() const { return timers ? timers : TimerSource::system(); }

void TagActionContext::showSnack(const QString& text, bool error, int ms) const {
    if (snack) snack(text, error, ms);
}

bool ctrlOrCmdPressedNow() {
    // Asks the window system, not the last event: a key let go while the
    // pointer did not move still counts.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    return keys.testFlag(Qt::ControlModifier) || keys.testFlag(Qt::MetaModifier);
}

}  // namespace tag_center
