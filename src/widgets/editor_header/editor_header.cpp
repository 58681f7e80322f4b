#include "widgets/editor_header/editor_header.h"

#include "core/tags/tag_service.h"
#include "core/tags/tag_style.h"
#include "theme/color_scheme.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <QtCore/QVariantMap>

namespace tessik::detail_editor_header {

template <typename T>
bool assign(T& slot, const T& value) {
    if (slot == value) return false;
    slot = value;
    return true;
}

QString pinLabel(bool pinned) {
    return pinned ? bilingual(QStringLiteral("Unpin Note"), QStringLiteral("取消置顶"))
                  : bilingual(QStringLiteral("Pin Note"), QStringLiteral("置顶笔记"));
}

}  // namespace tessik::detail_editor_header

#define TESSIK_HEADER_SETTER(name, member, type)                                    \
    void EditorHeaderModel::name(type v) {                                          \
        if (tessik::detail_editor_header::assign(member, v)) Q_EMIT changed();      \
    }

TESSIK_HEADER_SETTER(setTitleText, title_, const QString&)
TESSIK_HEADER_SETTER(setTags, tags_, const QStringList&)
TESSIK_HEADER_SETTER(setCreatedMs, createdMs_, std::optional<qint64>)
TESSIK_HEADER_SETTER(setUpdated, updated_, const QDateTime&)
TESSIK_HEADER_SETTER(setBacklinkCount, backlinks_, int)
TESSIK_HEADER_SETTER(setLocked, locked_, bool)
TESSIK_HEADER_SETTER(setPinned, pinned_, bool)
TESSIK_HEADER_SETTER(setWysiwyg, wysiwyg_, bool)
TESSIK_HEADER_SETTER(setPreview, preview_, bool)
TESSIK_HEADER_SETTER(setWindowWidth, width_, qreal)
TESSIK_HEADER_SETTER(setCanvasColorHex, canvas_, const QString&)
TESSIK_HEADER_SETTER(setHovered, hovered_, bool)
TESSIK_HEADER_SETTER(setCanPrint, canPrint_, bool)

#undef TESSIK_HEADER_SETTER

QString EditorHeaderModel::formatCreated(const QDateTime& when) { return when.toLocalTime().toString(QStringLiteral("MM/dd/yyyy")); }

QString EditorHeaderModel::titleDisplay() const {
    return titleEmpty() ? bilingual(QStringLiteral("Untitled Note"), QStringLiteral("未命名笔记")) : title_.trimmed();
}

QString EditorHeaderModel::titleTooltip() const {
    if (titleEmpty()) return bilingual(QStringLiteral("Click to edit"), QStringLiteral("点击编辑"));
    return bilingual(QStringLiteral("View title"), QStringLiteral("查看标题")) + QStringLiteral(": ") + title_.trimmed();
}

QString EditorHeaderModel::backlinkTooltip() const {
    return QString::number(backlinks_) + bilingual(QStringLiteral(" notes reference this page"), QStringLiteral(" 篇笔记引用了此页"));
}

QVariantList EditorHeaderModel::tagChips() const {
    QVariantList out;
    const Brightness brightness = QVisLightColor(QVcolorWithFallback(canvas_, Qt::white)) ? Brightness::light : Brightness::dark;
    for (int i = 0; i < std::min<qsizetype>(2, tags_.size()); ++i) {
        const QColor dot = TagServiceV2::instance().getStyle(tags_.at(i)).getPrimaryColor(brightness);
        out << QVariantMap{{QStringLiteral("name"), tags_.at(i)}, {QStringLiteral("color"), dot}};
    }
    return out;
}

QString EditorHeaderModel::moreTagsLabel() const {
    return tags_.size() > 2 ? QStringLiteral("+") + QString::number(tags_.size() - 2) : QString();
}

QString EditorHeaderModel::moreTagsTooltip() const { return tags_.size() > 2 ? tags_.mid(2).join(QStringLiteral(", ")) : QString(); }

QString EditorHeaderModel::createdTooltip() const {
    const QDateTime when = createdMs_ ? QDateTime::fromMSecsSinceEpoch(*createdMs_) : updated_;
    return bilingual(QStringLiteral("Created at: "), QStringLiteral("创建于：")) + formatCreated(when) + QLatin1Char('\n') +
           bilingual(QStringLiteral("Click to modify"), QStringLiteral("点击修改"));
}

QString EditorHeaderModel::pinTooltip() const { return tessik::detail_editor_header::pinLabel(pinned_); }

QVariantList EditorHeaderModel::menuItems() const {
    auto item = [](const char* value, const QString& label, const char* icon) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("divider"), false}};
    };
    QVariantList out;
    out << item("pin", tessik::detail_editor_header::pinLabel(pinned_), pinned_ ? "push_pin" : "push_pin_outlined");
    out << item("lock",
                locked_ ? bilingual(QStringLiteral("Unlock Note"), QStringLiteral("解锁笔记"))
                        : bilingual(QStringLiteral("Lock Note"), QStringLiteral("锁定笔记")),
                locked_ ? "lock" : "lock_outline");
    QVariantList below;
    if (canPrint_) below << item("print", bilingual(QStringLiteral("Print Note"), QStringLiteral("打印笔记")), "print");
    if (!wysiwyg_) {
        below << item("preview",
                      preview_ ? bilingual(QStringLiteral("Return to Edit"), QStringLiteral("返回编辑"))
                               : bilingual(QStringLiteral("Preview Mode"), QStringLiteral("预览模式")),
                      preview_ ? "edit_note" : "chrome_reader_mode");
    }
    if (!below.isEmpty()) out << QVariantMap{{QStringLiteral("divider"), true}} << below;
    return out;
}

QColor EditorHeaderModel::ink() const { return QVgetSubtleInkColor(QVcolorWithFallback(canvas_, Qt::white)); }
