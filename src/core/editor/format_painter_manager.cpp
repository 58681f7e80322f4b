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
