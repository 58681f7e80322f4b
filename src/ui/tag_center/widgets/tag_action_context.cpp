#include "ui/tag_center/widgets/tag_action_context.h"

#include "core/tags/tag_service.h"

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

}  // namespace tag_center
