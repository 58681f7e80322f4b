// What the pane shows around the editor: the toolbox drawer and its key, and
// the mini header once the note header scrolled away; the outline side panel
// is its own part (editor_pane_side_panel.h).
#include "widgets/editor_pane/editor_pane_state.h"

#include "core/blocks/header_style.h"
#include "core/commands/command_registry.h"
#include "core/doc_editor/keyboard.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"
#include "widgets/editor/editor_status_bar.h"
#include "widgets/rich_doc_editor/change_notifier.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QVariantMap>

#include <algorithm>

namespace tessik::detail_editor_pane_layout {
// How tall each header style stands below its top margin.
double headerStyleHeight(HeaderStyle style) {
    switch (style) {
    case HeaderStyle::minimal: return 48;
    case HeaderStyle::magazine: return 120;
    case HeaderStyle::newspaper: return 100;
    case HeaderStyle::academic: return 180;
    case HeaderStyle::creative: return 100;
    case HeaderStyle::defaultStyle:
    case HeaderStyle::classic: break;
    }
    return 72;
}

}  // namespace tessik::detail_editor_pane_layout

double EditorPaneState::miniHeaderThreshold() const {
    const HeaderStyle style = args_.note ? HeaderStyleExtension::fromId(args_.note->meta().headerPresetId)
                                               .value_or(HeaderStyle::defaultStyle)
                                         : HeaderStyle::defaultStyle;
    return calculateHeaderTopMargin(HeaderDensityExtension::fromId(args_.settings.headerDensity), style, windowWidth_) +
           tessik::detail_editor_pane_layout::headerStyleHeight(style);
}

QString EditorPaneState::focusTitle() const {
    const QString t = title();
    return t.isEmpty() ? bilingual(QStringLiteral("Untitled Note"), QStringLiteral("未命名笔记")) : t;
}

bool EditorPaneState::isPinned() const { return args_.note && args_.note->pinned(); }

void EditorPaneState::scrollToTop() {
    if (!item_ || !item_->editorContext()) return;
    EditorScrollPort* port = item_->editorContext()->scrollPort();
    if (port && port->hasPosition()) port->animateTo(0, 300);
}

QString EditorPaneState::bilingualText(const QString& en, const QString& zh) const { return bilingual(en, zh); }

QString EditorPaneState::shortcutText(const QString& commandId) const {
    return CommandRegistry::instance().getShortcutText(commandId).value_or(QString());
}

void EditorPaneState::setReadingPosition(const std::optional<ScrollMetrics>& metrics) {
    const qreal position =
        metrics && metrics->maxExtent > 0 ? std::clamp(metrics->offset / metrics->maxExtent, 0.0, 1.0) : 0;
    const int percent = EditorStatusBarModel::computePercent(metrics);
    if (qFuzzyCompare(1 + position, 1 + readingPosition_) && percent == scrollPercent_) return;
    readingPosition_ = position;
    scrollPercent_ = percent;
    Q_EMIT readingPositionChanged();
}

void EditorPaneState::onWysScroll() {
    if (!controller_) return;
    std::optional<ScrollMetrics> metrics;
    if (item_ && item_->editorContext() && item_->editorContext()->scrollPort() && item_->editorContext()->scrollPort()->hasPosition()) {
        const EditorScrollPort* port = item_->editorContext()->scrollPort();
        metrics = ScrollMetrics{port->offset(), port->maxExtent()};
    }
    setReadingPosition(metrics);
    if (!isModernLayout() || !isWysiwyg() || args_.focusMode) return;
    const bool show = controller_->scrollOffset() > miniHeaderThreshold();
    if (show == showMiniHeader_) return;
    showMiniHeader_ = show;
    Q_EMIT showMiniHeaderChanged();
}

void EditorPaneState::connectLayoutListeners() {
    // A new editor starts at the top: the note header shows again.
    if (showMiniHeader_) {
        showMiniHeader_ = false;
        Q_EMIT showMiniHeaderChanged();
    }
    if (!item_ || !controller_) return;
    connect(controller_->viewportChange(), &ChangeNotifier::changed, this, &EditorPaneState::onWysScroll,
            Qt::UniqueConnection);
    onWysScroll();
    std::weak_ptr<bool> alive = alive_;
    // Ctrl+; (Cmd+; on macOS) opens or closes the toolbox.
    item_->surface()->keyboardActions().prepend(
        QStringLiteral("paneToolbox"), [this, alive](docedit::KeyContext&, const docedit::KeyEventInfo& e) {
            if (alive.expired() || e.type != docedit::KeyEventInfo::Type::Down || e.key != Qt::Key_Semicolon ||
                !(e.modifiers & Qt::ControlModifier) || (e.modifiers & (Qt::ShiftModifier | Qt::AltModifier))) {
                return docedit::ExecutionInstruction::NotHandled;
            }
            if (!isWysiwyg()) return docedit::ExecutionInstruction::NotHandled;
            part<EditorPaneToolbox>()->controller()->toggle();
            return docedit::ExecutionInstruction::Handled;
        });
}
