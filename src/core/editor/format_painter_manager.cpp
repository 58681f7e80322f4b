#include "core/editor/format_painter_manager.h"

bool FormatPainterManager::isSupportedAttribution(const docedit::Attribution& a) {
    static const QStringList ids = {QStringLiteral("bold"),        QStringLiteral("italics"),
                                    QStringLiteral("underline"),   QStringLiteral("strikethrough"),
                                    QStringLiteral("inline_code"), QStringLiteral("superscript"),
                                    QStringLiteral("subscript"),   QStringLiteral("highlight"),
                                    QStringLiteral("text_color"),  QStringLiteral("font_size")};
    return ids.contains(a.id());
}

bool FormatPainterManager::setArmed(const std::optional<BlockFormat>& format,
                                    const docedit::AttributionList& attributions, bool locked) {
    attributions_.clear();
    for (const auto& a : attributions) {
        if (a && isSupportedAttribution(*a) && !docedit::containsAttribution(attributions_, a)) attributions_ << a;
    }
    blockFormat_ = format;
    armed_ = true;
    locked_ = locked;
    if (changed_) changed_();
    return true;
}

bool FormatPainterManager::arm(const std::optional<BlockFormat>& format, const docedit::AttributionList& attributions) {
    return setArmed(format, attributions, false);
}

bool FormatPainterManager::armLocked(const std::optional<BlockFormat>& format,
                                     const docedit::AttributionList& attributions) {
    return setArmed(format, attributions, true);
}

void FormatPainterManager::disarm() {
    if (!armed_) return;
    armed_ = false;
    locked_ = false;
    attributions_.clear();
    blockFormat_.reset();
    if (changed_) changed_();
    if (disarmed_) disarmed_();
}

void FormatPainterManager::onApplied() {
    if (!locked_) disarm();
}

QString BlockFormat::toString() const {
    if (headingLevel) return QStringLiteral("H%1").arg(*headingLevel);
    if (blockType == QLatin1String("task")) return QStringLiteral("Task");
    if (blockType == QLatin1String("listItem")) {
        return listType == QLatin1String("ordered") ? QStringLiteral("OrderedList") : QStringLiteral("UnorderedList");
    }
    return QStringLiteral("Paragraph");
}

QString FormatPainterManager::toString() const {
    QStringList inline_;
    for (const auto& a : attributions_) inline_ << a->toString();
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("FormatPainterManager(armed: %1, locked: %2, inline: [%3], block: %4)")
        .arg(flag(armed_), flag(locked_), inline_.join(QStringLiteral(", ")),
             blockFormat_ ? blockFormat_->toString() : QStringLiteral("none"));
}
