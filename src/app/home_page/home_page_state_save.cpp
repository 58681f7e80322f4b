// The page's own saving of the current note's entry (title, tags, flags and
// the body of older Markdown notes): the dirty flag, the 800 ms debounce
// after a change, the 8 s periodic save, a snapshot that skips unchanged
// saves and a guard against a second save while one is written. Editor
// panes carry the note's document through their own save chain.
#include "app/home_page/home_page_state.h"

#include "app/home_page/home_page_tab_fields.h"
#include "app/home_page/home_page_tabs.h"
#include "models/note_model.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>

void HomePageState::setDirty(bool dirty) {
    if (dirty_ == dirty) return;
    dirty_ = dirty;
    Q_EMIT dirtyChanged();
}

QString HomePageState::snapshotForCompare() const {
    if (!currentNote_) return QString();
    return QString::number(NoteService::computeFingerprint(*currentNote_));
}

void HomePageState::cancelSaveDebounce() { saveDebounce_.reset(); }

void HomePageState::markDirtyAndDebounce() {
    if (suppressDirtyMark_) return;
    // A locked note has nothing the page could save.
    if (currentNote_ && currentNote_->isMasked()) return;
    setDirty(true);
    ++dirtySerial_;
    std::weak_ptr<bool> alive = alive_;
    saveDebounce_ = services_.timers->startSingleShot(std::chrono::milliseconds(800), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(saveDebounce_);
        save();
    });
}

void HomePageState::ensurePeriodicAutosave() {
    std::weak_ptr<bool> alive = alive_;
    periodicAutosave_ = services_.timers->startSingleShot(std::chrono::seconds(8), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(periodicAutosave_);
        if (!mounted_) return;
        if (dirty_ && pageSettings_.autosaveEnabled) save();
        ensurePeriodicAutosave();
    });
}

void HomePageState::flushAllActiveEditorDrafts() {
    for (HomePagePart* p : parts_) p->flushEditorDrafts();
}

void HomePageState::flushCurrentEditorIfDirty() {
    if (HomePageTabs* tabs = part<HomePageTabs>()) tabs->flushCurrentEditorIfDirty();
}

bool HomePageState::isNoteEditing(const QString& noteId) const {
    if (HomePageTabs* tabs = part<HomePageTabs>()) return tabs->isNoteEditing(noteId);
    return currentNote_ && currentNote_->id() == noteId;
}

QCoro::Task<void> HomePageState::maybeSaveBeforeSwitch() {
    if (!mounted_ || !currentNote_) co_return;
    if (!dirty_ && snapshotForCompare() == lastSavedSnapshot_) co_return;
    std::weak_ptr<bool> alive = alive_;
    const bool saved = co_await save();
    if (!alive.expired() && saved) setDirty(false);
}

QCoro::Task<bool> HomePageState::save(bool force) {
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> entry = currentNote_;
    if (!entry) co_return false;
    if (entry->isMasked()) {
        // Nothing of a locked note is written, whatever `force` says.
        setDirty(false);
        SignalService::instance().post(SignalType::idle);
        co_return false;
    }
    const QString snapshot = snapshotForCompare();
    if (!force && snapshot == lastSavedSnapshot_) {
        setDirty(false);
        co_return false;
    }
    // Refused, not queued: the dirty flag stays and the periodic save
    // picks the change up.
    if (saveInFlight_) co_return false;
    saveInFlight_ = true;
    saveDebounce_.reset();
    const quint64 serial = dirtySerial_;
    SignalService::instance().post(SignalType::saving);
    saveStatus_ = SaveStatus::saving;
    bool written = false;
    try {
        if (HomePageTabs* tabs = part<HomePageTabs>()) {
            const QString title = tabs->fields().titleField().trimmed();
            if (!title.isEmpty()) entry->meta().title = title;
        }
        written = co_await NoteService::instance().saveNote(entry);
    } catch (...) {
        const QString why = failureMessage(std::current_exception());
        qWarning().noquote() << "[HomePage] saving the note failed:" << why;
        if (alive.expired()) co_return false;
        saveInFlight_ = false;
        saveStatus_ = SaveStatus::error;
        SignalService::instance().post(SignalType::error,
                                       bilingual(QStringLiteral("Save failed (tap to retry)"), QStringLiteral("保存失败（点按重试）")),
                                       [this, alive] {
                                           if (!alive.expired()) save(true);
                                       });
        co_return false;
    }
    if (alive.expired()) co_return false;
    saveInFlight_ = false;
    if (!written) {
        saveStatus_ = SaveStatus::idle;
        SignalService::instance().post(SignalType::idle);
        co_return false;
    }
    lastSavedSnapshot_ = snapshot;
    // A newer change made while this save ran keeps the page dirty.
    if (entry == currentNote_ && serial == dirtySerial_) setDirty(false);
    saveStatus_ = SaveStatus::saved;
    SignalService::instance().post(SignalType::saved);
    co_return true;
}
