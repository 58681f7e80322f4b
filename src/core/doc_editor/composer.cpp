#include "core/doc_editor/composer.h"

namespace docedit {

void DocumentComposer::setSelection(const std::optional<DocumentSelection>& selection, const QString& changeReason) {
    if (selection_ == selection) {
        // Inside a batch an explicit placement still decides the reason the
        // batch reports, even when content changes already moved it there.
        if (pauseDepth_ > 0 && selectionPending_) reason_ = changeReason;
        return;
    }
    selection_ = selection;
    reason_ = changeReason;
    if (pauseDepth_ > 0) {
        selectionPending_ = true;
        return;
    }
    Q_EMIT selectionChanged(reason_);
}

void DocumentComposer::setComposingRegion(const std::optional<DocumentRange>& region) {
    if (composing_ == region) return;
    composing_ = region;
    if (pauseDepth_ > 0) {
        composingPending_ = true;
        return;
    }
    Q_EMIT composingRegionChanged();
}

void DocumentComposer::setTypingStyles(const AttributionList& styles) {
    bool same = styles.size() == typingStyles_.size();
    for (const auto& s : styles) same = same && containsAttribution(typingStyles_, s);
    if (same) return;
    typingStyles_ = styles;
    if (pauseDepth_ > 0) {
        stylesPending_ = true;
        return;
    }
    Q_EMIT typingStylesChanged();
}

void DocumentComposer::addTypingStyle(const AttributionPtr& a) {
    if (!a || containsAttribution(typingStyles_, a)) return;
    auto next = typingStyles_;
    next.append(a);
    setTypingStyles(next);
}

void DocumentComposer::removeTypingStyle(const AttributionPtr& a) {
    AttributionList next;
    for (const auto& s : typingStyles_) {
        if (!sameAttribution(s, a)) next.append(s);
    }
    setTypingStyles(next);
}

void DocumentComposer::pauseNotifications() { ++pauseDepth_; }

void DocumentComposer::resumeNotifications() {
    if (pauseDepth_ == 0 || --pauseDepth_ > 0) return;
    if (std::exchange(selectionPending_, false)) Q_EMIT selectionChanged(reason_);
    if (std::exchange(composingPending_, false)) Q_EMIT composingRegionChanged();
    if (std::exchange(stylesPending_, false)) Q_EMIT typingStylesChanged();
}

}  // namespace docedit
