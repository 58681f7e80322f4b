#include "widgets/common/fullscreen_toggle_button.h"

#include "utils/bilingual.h"

QString FullscreenToggleModel::iconFor(bool enter) {
    return enter ? QStringLiteral("fullscreen") : QStringLiteral("fullscreen_exit");
}

QString FullscreenToggleModel::tooltipFor(bool enter) {
    return enter ? bilingual(QStringLiteral("Enter fullscreen"), QStringLiteral("进入全屏"))
                 : bilingual(QStringLiteral("Exit fullscreen"), QStringLiteral("退出全屏"));
}

void FullscreenToggleModel::setEnter(bool enter) {
    if (enter == enter_) return;
    enter_ = enter;
    Q_EMIT changed();
}
