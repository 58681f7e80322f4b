#include "widgets/editor_pane/editor_pane_side_panel.h"

#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_outline.h"

namespace tessik::detail_editor_pane_side_panel {

void tellOwner(const std::function<void()>& specific, const std::function<void()>& fallback) {
    if (specific) {
        specific();
    } else if (fallback) {
        fallback();
    }
}

}  // namespace tessik::detail_editor_pane_side_panel

EditorPaneSidePanel::EditorPaneSidePanel(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("sidePanel")) {
    // Whatever the panel shows follows the pane while it is open.
    const EditorPaneOutline* outline = pane.part<EditorPaneOutline>();
    for (auto signal : {&EditorPaneOutline::outlineChanged, &EditorPaneOutline::wordCountChanged,
                        &EditorPaneOutline::caretOffsetChanged}) {
        connect(outline, signal, this, &EditorPaneSidePanel::syncOutlinePanel);
    }
    for (auto signal : {&EditorPaneContext::noteSwitched, &EditorPaneContext::metaChanged}) {
        connect(&pane, signal, this, &EditorPaneSidePanel::syncOutlinePanel);
    }
}

void EditorPaneSidePanel::setShowSidePanel(bool show) {
    if (show == showSidePanel_) return;
    showSidePanel_ = show;
    syncOutlinePanel();
    Q_EMIT sidePanelChanged();
}

void EditorPaneSidePanel::closeSidePanel() {
    showSidePanel_ = false;
    sidePanelTab_ = QStringLiteral("outline");
    syncOutlinePanel();
    Q_EMIT sidePanelChanged();
}

void EditorPaneSidePanel::setOutlineDrawerOpen(bool open) {
    if (open == outlineDrawerOpen_) return;
    outlineDrawerOpen_ = open;
    syncOutlinePanel();
}

void EditorPaneSidePanel::showBacklinksTab() {
    sidePanelTab_ = QStringLiteral("backlinks");
    if (pane().windowWidth() > 900) {
        setShowSidePanel(true);
    } else {
        setOutlineDrawerOpen(true);
    }
    if (outlinePanel_) outlinePanel_->setTab(sidePanelTab_);
    Q_EMIT sidePanelChanged();
}

OutlinePanelInputs EditorPaneSidePanel::outlinePanelInputs() const {
    const EditorPaneContext& ctx = pane();
    const EditorPaneOutline& outline = *ctx.part<EditorPaneOutline>();
    OutlinePanelInputs in;
    in.note = ctx.args().note;
    in.outlineItems = outline.outlineItems();
    in.activeOffset = outline.caretOutlineOffset();
    in.paperColorHex = ctx.args().paperColorHex;
    in.initialTab = sidePanelTab_ == u"info" ? SideBarTab::info
                    : sidePanelTab_ == u"backlinks" ? SideBarTab::backlinks
                                                    : SideBarTab::outline;
    if (ctx.isLoaded() && ctx.isWysiwyg()) in.wordCount = outline.wordCount();
    in.allNotes = ctx.args().allNotes;
    in.mapsPathToId = true;
    in.noteIdFromPath = [](const QString& path) { return EditorPaneContext::noteIdFromPath(path); };
    QPointer<EditorPaneSidePanel> self(const_cast<EditorPaneSidePanel*>(this));
    in.onJumpToHeading = [self](int offset) {
        if (!self) return;
        self->pane().part<EditorPaneOutline>()->jumpToHeadingAt(offset);
        // The drawer of a narrow window gives the page back after a jump.
        self->setOutlineDrawerOpen(false);
    };
    in.onClose = [self] {
        if (!self) return;
        if (self->outlineDrawerOpen_) self->setOutlineDrawerOpen(false);
        else self->closeSidePanel();
    };
    in.onMetaChanged = [self](const QString& key) {
        if (!self || !self->pane().args().note) return;
        EditorPaneContext& pane = self->pane();
        pane.args().note->markDirty();
        pane.rebuildHeader();
        tessik::detail_editor_pane_side_panel::tellOwner(
            key == u"pinned" ? pane.args().onPinnedChanged : pane.args().onHiddenChanged, pane.args().onContentChanged);
    };
    in.onOpenNote = ctx.args().onOpenNote;
    in.showSnack = ctx.args().showSnack;
    return in;
}

void EditorPaneSidePanel::syncOutlinePanel() {
    const bool wanted = (showSidePanel_ || outlineDrawerOpen_) && pane().args().note && pane().isMounted();
    if (!wanted) {
        if (!outlinePanel_) return;
        outlinePanel_->deleteLater();
        outlinePanel_.clear();
        Q_EMIT outlinePanelChanged();
        return;
    }
    if (outlinePanel_) {
        outlinePanel_->setInputs(outlinePanelInputs());
        return;
    }
    // Parented to the pane, as the pane's other views.
    outlinePanel_ = new OutlinePanelController(outlinePanelInputs(), &pane());
    Q_EMIT outlinePanelChanged();
}
