#include "core/blocks/note_header_meta.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <QtCore/QDateTime>
#include <QtCore/QUrl>

#include <array>
#include <cstdlib>

namespace note_header_meta {

bool shouldShowMetadata(bool metaPinned, bool hovering, bool actionsHovered) {
    return metaPinned || hovering || actionsHovered;
}

namespace {

TagOverflow overflowAfter(const QStringList& tags, int limit, bool showAll) {
    if (showAll || tags.size() <= limit) return {tags, 0, {}};
    const QStringList hidden = tags.mid(limit);
    return {tags.mid(0, limit), static_cast<int>(hidden.size()), hidden.join(QStringLiteral(", "))};
}

// FNV-1a over the UTF-16 units: stable across runs, unlike a seeded hash.
quint32 stableNameHash(const QString& name) {
    quint32 h = 2166136261u;
    for (QChar c : name) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

}  // namespace

TagOverflow tagListOverflow(const QStringList& tags, bool narrow, bool showAll) {
    return overflowAfter(tags, narrow ? 2 : 3, showAll);
}

TagOverflow compactTagListOverflow(const QStringList& tags, bool showAll) { return overflowAfter(tags, 2, showAll); }

QColor fallbackTagColor(const QString& name, bool darkTheme) {
    const int hue = static_cast<int>(stableNameHash(name) % 360u);
    return QVcolorFromHSL(hue, 0.55, darkTheme ? 0.65 : 0.45);
}

QColor tagDotColor(const std::optional<QColor>& styleColor, const QString& name, bool darkTheme) {
    if (styleColor && styleColor->isValid() && QVcolorToHSL(*styleColor).saturation >= 0.15) return *styleColor;
    return fallbackTagColor(name, darkTheme);
}

QString formatCreatedDate(qint64 createdMs) {
    return QDateTime::fromMSecsSinceEpoch(createdMs).toLocalTime().toString(QStringLiteral("MM/dd/yyyy"));
}

QString createdTooltip(qint64 createdMs) {
    const QString date = formatCreatedDate(createdMs);
    return bilingual(QStringLiteral("Created at: %1\nClick to modify").arg(date),
                     QStringLiteral("创建于：%1\n点击修改").arg(date));
}

QString backlinkTooltip(int count) {
    return bilingual(QStringLiteral("%1 notes reference this page").arg(count),
                     QStringLiteral("%1 篇笔记引用了此页").arg(count));
}

QString kindDisplayName(NoteKind kind) {
    switch (kind) {
    case NoteKind::note: return bilingual(QStringLiteral("Note"), QStringLiteral("笔记"));
    case NoteKind::task: return bilingual(QStringLiteral("Task"), QStringLiteral("任务"));
    case NoteKind::project: return bilingual(QStringLiteral("Project"), QStringLiteral("项目"));
    case NoteKind::meeting: return bilingual(QStringLiteral("Meeting"), QStringLiteral("会议"));
    case NoteKind::reference: return bilingual(QStringLiteral("Reference"), QStringLiteral("资料"));
    case NoteKind::journal: return bilingual(QStringLiteral("Journal"), QStringLiteral("日志"));
    }
    return {};
}

QString kindIconName(NoteKind kind) {
    switch (kind) {
    case NoteKind::note: return QStringLiteral("article");
    case NoteKind::task: return QStringLiteral("check_circle_outline");
    case NoteKind::project: return QStringLiteral("dashboard");
    case NoteKind::meeting: return QStringLiteral("forum");
    case NoteKind::reference: return QStringLiteral("menu_book");
    case NoteKind::journal: return QStringLiteral("edit_calendar");
    }
    return {};
}

QList<HeaderAction> actionsArea(const ActionsAreaInput& in) {
    QList<HeaderAction> out;
    if (in.narrow && in.show) {
        if (in.backlinkCount > 0) out << HeaderAction::backlinkBadge;
        out << HeaderAction::more;
        return out;
    }
    if (in.hasCreated && in.show && (in.hovering || in.actionsHovered)) out << HeaderAction::date;
    if (in.show && in.actionsHovered) {
        if (!in.hasNp) out << HeaderAction::lockNote;
        if (!in.pinned) out << HeaderAction::pinNote;
        if (!in.hidden) out << HeaderAction::makeHidden;
    }
    if (in.backlinkCount > 0) out << HeaderAction::backlinkBadge;
    if (in.show) {
        if (in.hasNp) out << HeaderAction::unlockNote;
        if (in.pinned) out << HeaderAction::unpinNote;
        if (in.hidden) out << HeaderAction::hiddenMarker;
    }
    return out;
}

QList<SheetRow> narrowActionsSheetRows(bool hasNp, std::optional<qint64> createdMs, bool pinned, bool hidden) {
    using C = SheetRow::Callback;
    QList<SheetRow> rows;
    rows << (hasNp ? SheetRow{QStringLiteral("lock"), bilingual(QStringLiteral("Unlock Note"), QStringLiteral("解锁笔记")),
                              C::toggleLock}
                   : SheetRow{QStringLiteral("lock_outline"),
                              bilingual(QStringLiteral("Lock Note"), QStringLiteral("锁定笔记")), C::toggleLock});
    if (createdMs) rows << SheetRow{QStringLiteral("calendar_today"), createdTooltip(*createdMs), C::pickDate};
    rows << (pinned ? SheetRow{QStringLiteral("push_pin"), bilingual(QStringLiteral("Unpin Note"), QStringLiteral("取消置顶")),
                               C::togglePin}
                    : SheetRow{QStringLiteral("push_pin_outlined"),
                               bilingual(QStringLiteral("Pin Note"), QStringLiteral("置顶笔记")), C::togglePin});
    rows << (hidden ? SheetRow{QStringLiteral("visibility_off"), bilingual(QStringLiteral("Hidden"), QStringLiteral("已隐藏")),
                               C::toggleHidden}
                    : SheetRow{QStringLiteral("visibility_outlined"),
                               bilingual(QStringLiteral("Visible"), QStringLiteral("可见")), C::toggleHidden});
    return rows;
}

bool isImagePath(const QString& text) {
    const QString lower = text.toLower();
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp"}) {
        if (lower.endsWith(QLatin1String(ext))) return true;
    }
    return false;
}

bool isImageUrl(const QString& text) {
    const QString lower = text.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return false;
    return isImagePath(url.path());
}

std::chrono::milliseconds coverRetryDelay(int attempt) {
    static constexpr std::array<int, 6> delays{120, 250, 500, 800, 1200, 2000};
    if (attempt >= 0 && attempt < static_cast<int>(delays.size())) return std::chrono::milliseconds(delays[attempt]);
    return std::chrono::milliseconds(3000);
}

QString shortBlockId(const QString& blockId) {
    if (blockId.size() <= 8) return blockId;
    return blockId.left(8) + QChar(0x2026);
}

}  // namespace note_header_meta
