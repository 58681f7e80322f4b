// The tabs' parts' context, and the view's questions about the keyboard.
#include "app/home_page/home_page_tabs_owners.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tab_bar.h"
#include "app/home_page/home_page_tab_commands.h"
#include "app/home_page/home_page_tab_fields.h"
#include "app/home_page/library/note_picker_dialog.h"
#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QSet>
#include <QtQuick/QQuickItem>

void HomePageTabs::OwnersContext::moveTab(int from, int to, int active) {
    tabs_.tabs_.move(from, to);
    tabs_.activeTabIndex_ = active;
    tabs_.notifyRebuilt();
}

void HomePageTabs::OwnersContext::setTitleField(const QString& title) { tabs_.fields_->setTitleField(title); }

QList<EditorPaneState*> HomePageTabs::OwnersContext::keyedPanes() const {
    QList<EditorPaneState*> out;
    QSet<EditorPaneState*> seen;
    auto add = [&](const EditorPaneKeyPtr& key) {
        EditorPaneState* pane = key && key->isMounted() ? key->currentState() : nullptr;
        if (!pane || seen.contains(pane)) return;
        seen.insert(pane);
        out << pane;
    };
    for (const EditorPaneKeyPtr& key : std::as_const(tabs_.paneKeys_)) add(key);
    add(tabs_.singleEditorKey_);
    return out;
}

QCoro::Task<std::shared_ptr<NoteEntry>> HomePageTabs::OwnersContext::pickNote(QList<std::shared_ptr<NoteEntry>> notes) {
    if (tabs_.hooks_.pickNote) return tabs_.hooks_.pickNote(std::move(notes));
    return showNotePickerDialog(tabs_.peers_->dialogHost(), std::move(notes));
}

QObject* HomePageTabs::tabBarObject() const { return tabBar_; }

void HomePageTabs::firstFrameStep(HomeFrameStep step) {
    if (step == HomeFrameStep::globalCommands) commands_->bindCommands();
}

bool HomePageTabs::isEditorSurface(QObject* item) { return qobject_cast<docedit::DocumentEditorItem*>(item) != nullptr; }

bool HomePageTabs::isTextField(QObject* item) {
    const auto* field = qobject_cast<QQuickItem*>(item);
    if (!field || !field->isVisible() || !field->isEnabled()) return false;
    return isEditorSurface(item) || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool HomePageTabs::showingNoteOpenedByStart() const {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    return current && startNotes_.contains(current->file());
}

bool HomePageTabs::openedByStart(QObject* pane) const {
    if (!pane || startNotes_.isEmpty()) return false;
    for (const QString& file : startNotes_) {
        if (const EditorPaneKeyPtr key = paneKeys_.value(file); key && key->currentState() == pane) return true;
    }
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    return current && startNotes_.contains(current->file()) && singleEditorKey_->currentState() == pane;
}
