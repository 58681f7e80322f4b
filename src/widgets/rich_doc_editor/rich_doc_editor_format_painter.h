#pragma once
// The editor's format painter: a tap copies the block kind and the inline
// styles at the caret, the next ranged selection the pointer makes takes
// them. Two quick taps lock it until Escape or another tap.
#include "core/doc_editor/document_position.h"
#include "core/editor/format_painter_manager.h"
#include "utils/tap_time.h"

#include <memory>
#include <optional>
#include <utility>

class EditorContext;

// The painter copies and paints through the editor's text-rewriting path.
class EditorFormatPainterHost {
public:
    virtual ~EditorFormatPainterHost() = default;
    // The block kind and inline styles at the caret.
    virtual std::pair<std::optional<BlockFormat>, docedit::AttributionList> formatAtCursor() const = 0;
    // The selection given the kind and the styles; false when it holds no
    // text the painter paints (the painter then stays armed).
    virtual bool paintSelection(const docedit::DocumentSelection& selection, const std::optional<BlockFormat>& block,
                                const docedit::AttributionList& attributions) = 0;
};

class EditorFormatPainter {
public:
    EditorFormatPainter(EditorContext& context, EditorFormatPainterHost& host);
    ~EditorFormatPainter();
    EditorFormatPainter(const EditorFormatPainter&) = delete;
    EditorFormatPainter& operator=(const EditorFormatPainter&) = delete;

    // Made on first use; a change asks for a rebuild and tells the pane.
    FormatPainterManager& formatPainter();
    bool isFormatPainterArmed() const { return painter_ && painter_->isArmed(); }
    bool isFormatPainterLocked() const { return painter_ && painter_->isLocked(); }
    void disarmFormatPainter();
    // Arms (locked or once) with the format at the caret, or disarms; true
    // when it is armed afterwards.
    bool toggleFormatPainter(bool locked);
    // The toolbar's button: a second tap soon after the first locks; soon by
    // the presses' input times (0 for none: then by the clock).
    void tapFormatPainter(qint64 pressedAtMs = 0);
    // The selection a pointer release left: painted unless it is collapsed
    // or the one the painter was armed on.
    void applyPainterOnPointerUp(const std::optional<docedit::DocumentSelection>& selection);

private:
    EditorContext& context_;
    EditorFormatPainterHost& host_;
    std::unique_ptr<FormatPainterManager> painter_;
    std::optional<docedit::DocumentSelection> painterArmSelection_;
    std::optional<TapTime> lastFormatPainterTap_;
};
