#include "app/home_page/library/note_multi_select.h"

#include "models/note_model.h"

NoteMultiSelect::NoteList NoteMultiSelect::getSelectedNotes(const NoteList& notes) const {
    NoteList out;
    for (const auto& n : notes) {
        if (n && paths_.contains(n->file())) out.append(n);
    }
    return out;
}

void NoteMultiSelect::enterMultiSelectMode(const QString& file) {
    active_ = true;
    paths_.insert(file);
}

void NoteMultiSelect::exitMultiSelectMode() {
    active_ = false;
    paths_.clear();
    dragSelecting_ = false;
    dragStart_.reset();
}

void NoteMultiSelect::toggleNoteSelection(const QString& file) {
    if (paths_.contains(file)) {
        removeNoteFromSelection(file);
    } else {
        addNoteToSelection(file);
    }
}

void NoteMultiSelect::addNoteToSelection(const QString& file) {
    active_ = true;
    paths_.insert(file);
}

void NoteMultiSelect::removeNoteFromSelection(const QString& file) {
    paths_.remove(file);
    if (paths_.isEmpty()) active_ = false;
}

void NoteMultiSelect::addPaths(const QStringList& files) {
    for (const QString& f : files) paths_.insert(f);
    if (!paths_.isEmpty()) active_ = true;
}

void NoteMultiSelect::selectAllNotes(const NoteList& notes) {
    active_ = true;
    for (const auto& n : notes) paths_.insert(n->file());
}

void NoteMultiSelect::invertSelection(const NoteList& notes) {
    active_ = true;
    for (const auto& n : notes) {
        if (!paths_.remove(n->file())) paths_.insert(n->file());
    }
    if (paths_.isEmpty()) active_ = false;
}

void NoteMultiSelect::selectNotesByTag(const QString& tag, const NoteList& notes) {
    active_ = true;
    for (const auto& n : notes) {
        if (n->tags().contains(tag)) paths_.insert(n->file());
    }
}

NoteMultiSelect::TapResult NoteMultiSelect::tap(const QString& file, bool shift, bool control) {
    if (shift && active_ && anchor_) return TapResult::range;
    if (control) {
        toggleNoteSelection(file);
        anchor_ = file;
        return TapResult::changed;
    }
    if (active_) {
        toggleNoteSelection(file);
        anchor_ = file;
        return TapResult::changed;
    }
    return TapResult::open;
}

bool NoteMultiSelect::longPress(const QString& file, double windowWidth) {
    // Narrow windows keep the long press for the menu (touch has no right click).
    if (windowWidth < 600 || active_) return false;
    enterMultiSelectMode(file);
    anchor_ = file;
    return true;
}

void NoteMultiSelect::pointerDown(const QString& file) {
    if (active_) dragStart_ = file;
}

bool NoteMultiSelect::pointerEntered(const QString& file) {
    bool changed = false;
    if (!dragSelecting_ && dragStart_ && active_) {
        dragSelecting_ = true;
        dragRemoving_ = paths_.contains(*dragStart_);
        if (dragRemoving_) {
            removeNoteFromSelection(*dragStart_);
        } else {
            addNoteToSelection(*dragStart_);
        }
        dragStart_.reset();
        changed = true;
    }
    if (dragSelecting_ && active_) {
        if (dragRemoving_) {
            removeNoteFromSelection(file);
        } else {
            addNoteToSelection(file);
        }
        changed = true;
    }
    return changed;
}

bool NoteMultiSelect::pointerUp() {
    dragStart_.reset();
    if (!dragSelecting_) return false;
    dragSelecting_ = false;
    return true;
}
