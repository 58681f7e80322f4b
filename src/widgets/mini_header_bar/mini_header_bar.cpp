#include "widgets/mini_header_bar/mini_header_bar.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"

bool MiniHeader::isDarkPaper(const QColor& paper) { return QVrelativeLuminance(paper) < 0.5; }

QString MiniHeader::displayTitle(const QString& title) {
    return title.isEmpty() ? bilingual(QStringLiteral("Untitled Note"), QStringLiteral("未命名笔记")) : title;
}

QString MiniHeader::accessibleName(const QString& title) {
    return text(QStringLiteral("scrollTop")) + QStringLiteral(": ") + displayTitle(title);
}

QString MiniHeader::text(const QString& which) {
    if (which == u"scrollTop") return bilingual(QStringLiteral("Click to scroll to top"), QStringLiteral("点击回到顶部"));
    if (which == u"unlock") return bilingual(QStringLiteral("Unlock Note"), QStringLiteral("解锁笔记"));
    if (which == u"unpin") return bilingual(QStringLiteral("Unpin Note"), QStringLiteral("取消置顶"));
    return {};
}
