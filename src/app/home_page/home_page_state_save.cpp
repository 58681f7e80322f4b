// The page's own saving of the current note: the dirty flag, the 800 ms
// debounce after a change and the 8 s periodic save. Editor panes carry the
// note's document through their own save chain.
#include "app/home_page/home_page_state.h"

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

void HomePageState::markDirtyAndDebounce() {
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

QCoro::Task<void> HomePageState::save(bool force) {
    std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<NoteEntry> entry = currentNote_;
    if (!entry || entry->isMasked()) co_return;
    if (!force && !dirty_) co_return;
    saveDebounce_.reset();
    const quint64 serial = dirtySerial_;
    SignalService::instance().post(SignalType::saving);
    saveStatus_ = SaveStatus::saving;
    try {
        co_await NoteService::instance().saveNote(entry);
    } catch (...) {
        const QString why = failureMessage(std::current_exception());
        qWarning().noquote() << "[HomePage] saving the note failed:" << why;
        if (alive.expired()) co_return;
        saveStatus_ = SaveStatus::error;
        SignalService::instance().post(SignalType::error,
                                       bilingual(QStringLiteral("Save failed: "), QStringLiteral("保存失败：")) + why,
                                       [this, alive] {
                                           if (!alive.expired()) save(true);
                                       });
        co_return;
    }
    if (alive.expired()) co_return;
    // A newer change made while this save ran keeps the page dirty.
    if (entry == currentNote_ && serial == dirtySerial_) setDirty(false);
    saveStatus_ = SaveStatus::saved;
    SignalService::instance().post(SignalType::saved);
}
