// The format painter's state and its two entries: the toolbar's taps and the
// pointer's release. The painting itself is the core's text rewrite.
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"

#include "core/doc_editor/composer.h"
#include "core/editor/editor_menus.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

EditorFormatPainter::EditorFormatPainter(EditorContext& context, EditorFormatPainterHost& host)
    : context_(context), host_(host) {}

EditorFormatPainter::~EditorFormatPainter() = default;

FormatPainterManager& EditorFormatPainter::formatPainter() {
    if (!painter_) {
        painter_ = std::make_unique<FormatPainterManager>(
            [this] {
                context_.requestRebuild();
                if (context_.params().onFormatPainterChanged) context_.params().onFormatPainterChanged();
            },
            [this] {
                if (context_.params().onFormatPainterDisarmed) context_.params().onFormatPainterDisarmed();
            });
    }
    return *painter_;
}

void EditorFormatPainter::disarmFormatPainter() {
    if (painter_) painter_->disarm();
}

bool EditorFormatPainter::toggleFormatPainter(bool locked) {
    FormatPainterManager& painter = formatPainter();
    if (painter.isArmed()) {
        if (!locked || painter.isLocked()) {
            painter.disarm();
            return false;
        }
        return painter.armLocked(painter.blockFormat(), painter.copiedAttributions());
    }
    const auto [block, attributions] = host_.formatAtCursor();
    if (locked) painter.armLocked(block, attributions);
    else painter.arm(block, attributions);
    const docedit::DocumentComposer* composer = context_.composer();
    painterArmSelection_ = composer ? composer->selection() : std::nullopt;
    return true;
}

void EditorFormatPainter::tapFormatPainter(qint64 pressedAtMs) {
    const TapTime at = TapTime::of(pressedAtMs, context_.nowMs());
    const bool locked = editor_menus::painterTapLocks(lastFormatPainterTap_ ? at.since(*lastFormatPainterTap_) : std::nullopt);
    lastFormatPainterTap_ = at;
    toggleFormatPainter(locked);
}

void EditorFormatPainter::applyPainterOnPointerUp(const std::optional<docedit::DocumentSelection>& selection) {
    if (!painter_ || !painter_->isArmed() || !selection || selection->isCollapsed() || !context_.document()) return;
    if (painterArmSelection_ && *painterArmSelection_ == *selection) return;
    if (!host_.paintSelection(*selection, painter_->blockFormat(), painter_->copiedAttributions())) return;
    painter_->onApplied();
    context_.requestRebuild();
}
