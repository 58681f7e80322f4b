#pragma once
// The main window's side of the other windows: it listens for their calls
// (only processes it started, holding this run's secret), answers them
// through MainWindowCalls, acts on their bus messages, keeps the window
// registry clean at start and leaves it at the end.
#include "app/home_page/home_page_part.h"
#include "app/home_page/home_page_windows_peers.h"
#include "core/window_manager/main_window_calls.h"
#include "services/window_channel/local_window_channel.h"
#include "utils/timer_source.h"

#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtQml/qqmlregistration.h>

#include <memory>

class HomePageContext;
class NoteEntry;
class WindowHost;
class WindowRegistry;

class HomePageWindows : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    // The reload prompt's text while it is shown, else empty.
    Q_PROPERTY(QString reloadPrompt READ reloadPrompt NOTIFY reloadPromptChanged)

public:
    struct Hooks {
        // The listening end; made (and listening) at start-up when null.
        WindowHost* host = nullptr;
        WindowRegistry* registry = nullptr;
        // Opens links a sub-window passes on.
        std::function<void(const QString& url)> openAttachmentLink;
        std::function<void(const QString& target)> openWikiLink;
        // The multi-window facility; the host's when empty.
        std::function<int(const Json& arguments, std::optional<WindowPlacement> placement)> createWindow;
        std::function<QList<int>()> subWindowIds;
        std::function<int()> nextWindowId;
        std::function<QCoro::Task<Json>(int windowId, QString method, Json args)> invokeWindow;
    };

    HomePageWindows(HomePageContext& page, std::unique_ptr<HomePageWindowsPeers> peers);
    HomePageWindows(HomePageContext& page, std::unique_ptr<HomePageWindowsPeers> peers, Hooks hooks);
    ~HomePageWindows() override;

    // The facility and the registry (tests); the listening end stays.
    void setHooks(Hooks hooks);
    WindowHost* host() const { return host_; }
    // Calls reach windows through the hooks, not the listening end.
    bool callsThroughHooks() const { return bool(hooks_.invokeWindow); }
    MainWindowCalls* calls() const { return calls_.get(); }
    // Starts a sub-window with the arguments ("type", …) at the frame with
    // the title; its id.
    int createWindow(const Json& arguments, std::optional<QRect> frame = std::nullopt, const QString& title = {});
    // The id the next window gets.
    int nextWindowId() const;
    // The facility's call on a window, through the hooks when given.
    QCoro::Task<Json> invokeWindow(int windowId, QString method, Json args);
    // The main window's top-left corner, when the window manager tells it.
    std::optional<QPoint> mainCorner() const;

    // ---- Notes in windows of their own ----------------------------------
    // The note menu's "Open in New Window": the window that shows it comes
    // forward; a note open here is popped out; else a new window shows it.
    QCoro::Task<void> openNoteInNewWindow(std::shared_ptr<NoteEntry> entry);
    Q_INVOKABLE void requestOpenNoteInNewWindow(const QString& file);
    // The tab's note moves to a new editor window: what was typed is written
    // first, the tab closes, and an emptied tab list shows another note.
    QCoro::Task<void> popoutTab(int index);
    Q_INVOKABLE void requestPopoutTab(int index) { popoutTab(index); }
    // Every sub-window closes (each after writing what was typed) and their
    // notes open in tabs here.
    QCoro::Task<void> mergeAllWindows();
    Q_INVOKABLE void requestMergeAllWindows() { mergeAllWindows(); }

    // ---- The main window's frame ----------------------------------------
    // The stored frame put back at start ("windowLayout").
    QCoro::Task<void> restoreWindowLayout();
    // After a move or resize: the frame is recorded 1 s after the last one.
    void debounceWindowLayoutSave();

    QString reloadPrompt() const { return reloadPrompt_; }
    int reloadPromptTab() const { return reloadTab_; }
    // The prompt's "Reload".
    Q_INVOKABLE void reload();
    Q_INVOKABLE void dismissReloadPrompt();

    void initStep(HomeInitStep step) override;
    void firstFrameStep(HomeFrameStep step) override;
    void windowMessage(const WindowMessage& message) override;
    void disposeStep(HomeDisposeStep step) override;

Q_SIGNALS:
    void reloadPromptChanged();

private:
    void installCalls();
    void listenForSubWindows();
    // The facility's calls, through the hooks when given.
    QList<int> subWindowIds() const;
    int createEditorWindow(const std::shared_ptr<NoteEntry>& note);
    // A note for an emptied tab list: the first listed one that is neither
    // the one that left, hidden, protected by its own password nor shown by
    // another window; else the first listed one that is not the one that left.
    QCoro::Task<std::shared_ptr<NoteEntry>> replacementFor(std::shared_ptr<NoteEntry> leaving);
    void saveWindowLayout();
    void showReloadPrompt(int tabIndex);
    QCoro::Task<void> onOpenNote(WindowMessage message);

    std::unique_ptr<HomePageWindowsPeers> peers_;
    Hooks hooks_;
    WindowHost* host_ = nullptr;
    std::unique_ptr<WindowHost> ownHost_;
    std::unique_ptr<MainWindowCalls> calls_;
    QString reloadPrompt_;
    int reloadTab_ = -1;
    std::unique_ptr<TimerSource::Handle> closeTimer_;
    std::unique_ptr<TimerSource::Handle> layoutTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
