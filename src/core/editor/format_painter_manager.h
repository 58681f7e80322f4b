#pragma once
// The format painter of one editor: armed once or locked, with the block
// format and the inline attributions copied at the caret. The editor applies
// them; this only keeps the state and says when it changed.
#include "core/doc_editor/attribution.h"

#include <functional>
#include <optional>

// A block's kind as the painter copies it.
struct BlockFormat {
    QString blockType;  // "paragraph", "task" or "listItem"
    std::optional<int> headingLevel;
    QString listType;  // "ordered" or "unordered" (list items)
    int indent = 0;
    bool operator==(const BlockFormat&) const = default;
    // For logs: "H2", "Task", "OrderedList", "UnorderedList" or "Paragraph".
    QString toString() const;
};

class FormatPainterManager {
public:
    // `changed` runs on every change of state, `disarmed` after a disarm.
    FormatPainterManager(std::function<void()> changed, std::function<void()> disarmed)
        : changed_(std::move(changed)), disarmed_(std::move(disarmed)) {}

    bool isArmed() const { return armed_; }
    bool isLocked() const { return locked_; }
    const std::optional<BlockFormat>& blockFormat() const { return blockFormat_; }
    docedit::AttributionList copiedAttributions() const { return attributions_; }

    bool arm(const std::optional<BlockFormat>& format, const docedit::AttributionList& attributions);
    bool armLocked(const std::optional<BlockFormat>& format, const docedit::AttributionList& attributions);
    void disarm();
    // One application done: an unlocked painter disarms.
    void onApplied();

    static bool isSupportedAttribution(const docedit::Attribution& a);
    // For logs: armed, locked, the copied attributions and the block format.
    QString toString() const;

private:
    bool setArmed(const std::optional<BlockFormat>& format, const docedit::AttributionList& attributions, bool locked);

    std::function<void()> changed_;
    std::function<void()> disarmed_;
    bool armed_ = false;
    bool locked_ = false;
    docedit::AttributionList attributions_;
    std::optional<BlockFormat> blockFormat_;
};
