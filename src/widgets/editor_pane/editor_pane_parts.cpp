// The parts of the editor pane, in the order the pane calls them at each
// step. A new feature of the pane is a part of its own, added here.
#include "widgets/editor_pane/editor_pane_state.h"

#include "widgets/editor_pane/editor_pane_ai.h"
#include "widgets/editor_pane/editor_pane_binding.h"
#include "widgets/editor_pane/editor_pane_cover.h"
#include "widgets/editor_pane/editor_pane_decorations.h"
#include "widgets/editor_pane/editor_pane_find.h"
#include "widgets/editor_pane/editor_pane_formatting.h"
#include "widgets/editor_pane/editor_pane_header.h"
#include "widgets/editor_pane/editor_pane_history.h"
#include "widgets/editor_pane/editor_pane_insert_menu.h"
#include "widgets/editor_pane/editor_pane_inserts.h"
#include "widgets/editor_pane/editor_pane_links.h"
#include "widgets/editor_pane/editor_pane_links_tab.h"
#include "widgets/editor_pane/editor_pane_outline.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/editor_pane/editor_pane_print.h"
#include "widgets/editor_pane/editor_pane_properties.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/editor/editor_status_bar.h"
#include "widgets/editor_pane/editor_pane_side_panel.h"
#include "widgets/editor_pane/editor_pane_source_mode.h"
#include "widgets/editor_pane/editor_pane_style.h"
#include "widgets/editor_pane/editor_pane_templates.h"
#include "widgets/editor_pane/editor_pane_title.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"
#include "widgets/editor_pane/editor_pane_note_lock.h"
#include "widgets/editor_pane/markdown_source_mode.h"

void EditorPaneState::addParts() {
    // First: the header's blocks are in the editor's parameters before any other part sets its own.
    parts_.push_back(new EditorPaneHeader(*this, EditorPaneHeader::Actions{
        .editTags = [this](QQuickItem* anchor) { part<EditorPaneProperties>()->handleEditTags(anchor); },
        .togglePin = [this] { part<EditorPaneProperties>()->handleTogglePin(); },
        .toggleHidden = [this] { part<EditorPaneProperties>()->handleToggleHidden(); },
        .pickDate = [this] { part<EditorPaneProperties>()->pickCreationDate(); },
        .showBacklinks = [this] { showBacklinks(); },
        .changeKind = [this](NoteKind kind) { part<EditorPaneProperties>()->handleKindChanged(kind, true); },
    }));
    parts_.push_back(new EditorPanePage(*this));
    parts_.push_back(new EditorPanePen(*this));
    parts_.push_back(new EditorPaneDecorations(*this));
    parts_.push_back(new EditorPaneBinding(*this));
    parts_.push_back(new EditorPaneSaveChain(*this));
    parts_.push_back(new EditorPaneHistory(*this));
    parts_.push_back(new EditorPaneOutline(*this));
    parts_.push_back(new EditorPaneTitle(*this));
    parts_.push_back(new EditorPaneInserts(*this));
    parts_.push_back(new EditorPaneNoteLock(*this));
    parts_.push_back(new EditorPaneCover(*this));
    parts_.push_back(new EditorPaneProperties(*this));
    parts_.push_back(new EditorPaneStyle(*this));
    parts_.push_back(new EditorPaneFormatting(*this));
    parts_.push_back(new EditorPaneInsertMenu(*this, [this] { toolbar_->openMathFormulaPanel(); }));
    parts_.push_back(new EditorPaneSidePanel(*this));
    parts_.push_back(new EditorPaneToolbox(*this));
    parts_.push_back(new EditorPaneLinksTab(*this, *part<EditorPaneToolbox>()->controller()));
    parts_.push_back(new EditorPaneAi(*this));
    parts_.push_back(new EditorPaneFind(*this));
    parts_.push_back(new EditorPaneLinks(*this));
    parts_.push_back(new EditorPanePrint(*this, [this]() -> QQuickItem* { return sourceMode_->shownItem(); }));
    parts_.push_back(new EditorPaneTemplates(*this, [this](NoteKind kind) { part<EditorPaneProperties>()->handleKindChanged(kind); }));
    // Last: its field and preview go after every other part's, as the pane's own did.
    sourceMode_ = new EditorPaneSourceMode(*this, EditorPaneSourceMode::Actions{
        .bodyTyped = [this] { tagAssistant_->maybeRetrigger(); },
        .scrolled = [this](double offset, double maxExtent) { setReadingPosition(ScrollMetrics{offset, maxExtent}); },
    });
    parts_.push_back(sourceMode_);
}
