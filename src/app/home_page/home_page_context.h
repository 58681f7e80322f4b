#pragma once
// What a part of the home page sees of the page it belongs to: the fields
// every part shares and the page's services. The page implements it; a part
// holds a reference and never the page itself, so it builds against this
// header alone and the page's header can change under it. What a part needs
// of another part goes through that part's peers interface, which the page
// gives it (home_page_parts.cpp).
#include "core/app_settings/app_settings.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NoteEntry;
class NotesApp;
class PageSnack;
class QObject;
class QUrl;
struct SnackMessage;
class QThreadPool;
class WindowControl;

// What the page reaches outside itself; tests give doubles.
struct HomePageServices {
    std::shared_ptr<TimerSource> timers = TimerSource::system();
    std::shared_ptr<const Clock> clock = Clock::system();
    // The page's own window (none in some tests).
    WindowControl* window = nullptr;
    // Background workers for file-system work (the global pool when null).
    QThreadPool* workers = nullptr;
    // Whether the example vault can be installed (DemoVaultInstaller).
    std::function<QCoro::Task<bool>()> demoVaultAvailable;
};

class HomePageContext {
public:
    virtual ~HomePageContext() = default;

    virtual NotesApp& app() const = 0;
    // Owns the parts (their QObject parent).
    virtual QObject* partOwner() = 0;
    virtual const HomePageServices& services() const = 0;
    // False before the start-up ran and after the tear-down: late callbacks
    // do nothing then.
    virtual bool isMounted() const = 0;
    // True while the window's first frame is still to come and the page
    // holds back what it does not need for it.
    virtual bool awaitsFirstFrame() const { return false; }

    virtual const AppSettings& pageSettings() const = 0;
    virtual void setPageSettings(const AppSettings& settings) = 0;
    virtual std::optional<QString> vaultFolder() const = 0;
    virtual std::shared_ptr<NoteEntry> currentNote() const = 0;
    virtual void setCurrentNote(std::shared_ptr<NoteEntry> note) = 0;
    // The notes the library lists, in its order.
    virtual const QList<std::shared_ptr<NoteEntry>>& listedNotes() const = 0;
    virtual void setListedNotes(QList<std::shared_ptr<NoteEntry>> notes) = 0;

    // `receiver`'s `onChange` runs after each change of the vault folder, or
    // of the listed notes.
    virtual void whenVaultFolderChanges(QObject* receiver, std::function<void()> onChange) = 0;
    virtual void whenListedNotesChange(QObject* receiver, std::function<void()> onChange) = 0;
    // `receiver`'s `onRequest` runs after each requestRebuild().
    virtual void whenRebuildRequested(QObject* receiver, std::function<void()> onRequest) = 0;
    // The view shown for a screen of the page.
    virtual void setScreenView(const QString& screen, const QUrl& view) = 0;
    // `receiver`'s `then` runs once the page shows the open vault's window
    // (its main screen, faded in where the view says so): at once when it
    // does, never over a launch or switch splash.
    virtual void whenVaultWindowShown(QObject* receiver, std::function<void()> then) { then(); }

    // ---- Saving the current entry ------------------------------------------
    // True only when something was written (see HomePageState::save).
    virtual QCoro::Task<bool> save(bool force = false) = 0;
    // Saves the entry when it is dirty or its snapshot moved.
    virtual QCoro::Task<void> maybeSaveBeforeSwitch() = 0;
    virtual void flushAllActiveEditorDrafts() = 0;
    virtual void flushCurrentEditorIfDirty() = 0;
    virtual bool isDirty() const = 0;
    virtual void setDirty(bool dirty) = 0;
    // Marks the page dirty and restarts the debounced save.
    virtual void markDirtyAndDebounce() = 0;
    virtual void cancelSaveDebounce() = 0;
    // Set while the page writes the title field itself.
    virtual bool suppressDirtyMark() const = 0;
    virtual void setSuppressDirtyMark(bool on) = 0;
    // The current note's fingerprint, and the one last saved.
    virtual QString snapshotForCompare() const = 0;
    virtual void setLastSavedSnapshot(QString snapshot) = 0;
    // Writes the page settings.
    virtual QCoro::Task<void> saveAppSettings() = 0;

    // The page's one snack bar.
    virtual PageSnack* snack() const = 0;
    virtual void showSnack(const QString& text, std::optional<std::chrono::milliseconds> duration = std::nullopt) = 0;
    virtual void showSnack(SnackMessage message, std::optional<std::chrono::milliseconds> duration = std::nullopt) = 0;
    // The page's views rebuild (for changes no property covers).
    virtual void requestRebuild() = 0;
};
