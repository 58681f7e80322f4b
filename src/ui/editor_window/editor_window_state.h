#pragma once
// One note in a window of its own: a run of the program the main window
// started, with no vault open. It loads and saves the note through the main
// window, edits it in the same pane as a tab does, keeps the window registry
// and the message bus in step, and closes itself once the main window is
// gone. Every road to closing first writes what was typed: the pane's save
// chain, the window's save queue and the note store, within 2 s.
#include "core/app_settings/app_settings.h"
#include "core/window_manager/window_message.h"
#include "utils/json.h"
#include "utils/timer_source.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class MainWindowIPC;
class MainWindowLiveness;
class NoteEntry;
class NoteService;
class SaveManager;
class WindowChannel;
class WindowMessageBus;
class WindowNative;
class WindowRegistry;
struct EditorStylePick;

class EditorWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the editor window's run")
    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
    Q_PROPERTY(EditorPaneState* pane READ pane NOTIFY changed)
    Q_PROPERTY(bool focusMode READ focusMode NOTIFY changed)
    Q_PROPERTY(QString paperColor READ paperColor NOTIFY changed)
    // The passing message (the reload prompt, a failure), empty when none.
    Q_PROPERTY(QString snack READ snack NOTIFY snackChanged)
    // "reload" while the reload prompt shows.
    Q_PROPERTY(QString snackAction READ snackAction NOTIFY snackChanged)
    Q_PROPERTY(bool chinese READ chinese NOTIFY changed)

public:
    // Pings every 500 ms, each given 500 ms; three missed in a row close it
    // unless a call on the link is then answered, late.
    static constexpr int kPingIntervalMs = 500;
    static constexpr int kPingLimitMs = 500;
    static constexpr int kMissedPingsToClose = 3;
    // A close waits this long for the writes; the main window's quit gives
    // its sub-windows 3 s. Writes still under way then are waited for while
    // the main window, which they go through, is still there, up to the most.
    static constexpr int kCloseFlushLimitMs = 2000;
    static constexpr int kCloseFlushMostMs = 30000;

    struct Deps {
        int windowId = 0;
        QString noteId;
        QString notePath;
        // The line to the main window; the window's call handlers go on it.
        std::shared_ptr<WindowChannel> link;
        std::shared_ptr<MainWindowIPC> ipc;
        WindowRegistry* registry = nullptr;
        WindowMessageBus* bus = nullptr;
        WindowNative* native = nullptr;
        NoteService* notes = nullptr;
        std::shared_ptr<TimerSource> timers;
        // The saved settings; may fail.
        std::function<QCoro::Task<AppSettings>()> loadSettings;
        // Whether the desktop shows dark colours now.
        std::function<bool()> systemDark;
        // The window controller.
        std::function<void()> hideWindow;
        std::function<void()> closeWindow;
        // Writes a plain (unencrypted) note file; the atomic writer when empty.
        std::function<QCoro::Task<void>(QString path, QByteArray data)> writer;
        // The text of a plain note file; a whole-file read when empty.
        std::function<QString(const QString& path)> readText;
        // The pane of the loaded note; the editor pane when empty.
        std::function<std::unique_ptr<EditorPaneState>(EditorPaneArgs args, QObject* parent)> makePane;
    };

    explicit EditorWindowState(Deps deps, QObject* parent = nullptr);
    ~EditorWindowState() override;

    // The note store's line to the main window, announcing "note_updated"
    // after each write of a note it carried.
    static std::shared_ptr<WindowChannel> storeChannel(std::shared_ptr<WindowChannel> link,
                                                       std::function<void(const QString& noteId)> written);

    // The start order: save queue, title bar, call handler, settings, the
    // note, the registry, the bus, the liveness timer.
    void start();

    QString windowTitle() const;
    bool loading() const { return loading_; }
    QString error() const { return error_; }
    QString errorDetail() const { return errorDetail_; }
    EditorPaneState* pane() const { return pane_.get(); }
    bool focusMode() const { return focusMode_; }
    QString paperColor() const;
    QString snack() const { return snack_; }
    QString snackAction() const { return snackAction_; }
    bool chinese() const;
    std::shared_ptr<NoteEntry> note() const { return note_; }
    const AppSettings& settings() const { return settings_; }
    int missedPings() const;
    bool closing() const { return closing_; }
    SaveManager* saveManager() const { return saveMgr_.get(); }

    // The note from the main window ("Retry" runs it again).
    QCoro::Task<void> loadInitialNote();
    Q_INVOKABLE void retry() { loadInitialNote(); }
    QCoro::Task<void> loadSettings();
    // One answer to a call from the main window ("close", "focus",
    // "flush_primary_json"); null for any other method.
    QCoro::Task<Json> handleIPC(QString method, Json args);
    void onMessage(const WindowMessage& message);
    // The note store wrote this window's note: the other windows hear of it.
    void onNoteWritten() { broadcastNoteUpdated(); }
    // The pane's explicit save of the source mode.
    QCoro::Task<void> saveNote(QString markdown);
    QCoro::Task<void> returnToMainWindow();
    void handleStyleChanged(const EditorStylePick& pick);
    void showReloadPrompt();
    QCoro::Task<void> reloadNote();
    Q_INVOKABLE void snackActionTriggered();
    Q_INVOKABLE void dismissSnack();
    // Writes everything typed: the pane's save chain, the save queue, the
    // note store. Past kCloseFlushLimitMs only while the main window still
    // answers, at most kCloseFlushMostMs; failures are logged.
    QCoro::Task<void> flushAll();
    // Flushes, then lets the registry go and closes the window. A second
    // close while one runs waits for it.
    QCoro::Task<void> cleanupAndClose();
    // The window's own close button and Alt+F4.
    Q_INVOKABLE void requestClose() { cleanupAndClose(); }
    Q_INVOKABLE void toggleFocusMode();
    // The desktop's appearance changed.
    Q_INVOKABLE void platformBrightnessChanged();

Q_SIGNALS:
    void changed();
    void snackChanged();

private:
    bool isEncryptedPath(const QString& path) const;
    void buildPane();
    EditorPaneArgs paneArgs();
    void broadcast(const QString& type, Json data = Json::object());
    QCoro::Task<void> broadcastAwaited(QString type, Json data);
    void broadcastNoteUpdated();
    void postError(const QString& text);
    void setSnack(QString text, QString action);
    QCoro::Task<void> unregisterWindow();
    // Pings the main window; a run of missed answers is confirmed on the
    // link (answered late, the watch starts again) before the window closes.
    void watchMainWindow();
    QCoro::Task<void> mainWindowMissedPings();
    QCoro::Task<void> flushSteps();
    QCoro::Task<void> closeSoon();
    void updateTitleBarTheme();

    Deps deps_;
    AppSettings settings_;
    std::shared_ptr<NoteEntry> note_;
    EditorPaneKeyPtr paneKey_ = std::make_shared<EditorPaneKey>();
    std::unique_ptr<EditorPaneState> pane_;
    std::unique_ptr<SaveManager> saveMgr_;
    std::unique_ptr<MainWindowLiveness> liveness_;
    std::unique_ptr<TimerSource::Handle> snackTimer_;
    bool loading_ = true;
    QString error_;
    QString errorDetail_;
    bool changedMarked_ = false;
    bool focusMode_ = false;
    std::optional<bool> brightnessDark_;
    bool closing_ = false;
    // Ends when the running close did; a second close waits for it.
    std::shared_ptr<QPromise<void>> closed_;
    bool listening_ = false;
    QString snack_;
    QString snackAction_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
