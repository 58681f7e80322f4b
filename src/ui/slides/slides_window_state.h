#pragma once
// A deck presented in a window of its own, a run of the program the main
// window started. It keeps its slide in step with the main window's presenter
// console: a slide set from there is not reported back, a slide changed here
// is; it tells the main window when it goes, and goes when the main window
// stops answering.
#include "core/window_manager/main_window_liveness.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class WindowChannel;
class WindowMessageBus;
struct WindowMessage;
class WindowNative;

class SlidesWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the slides window's run")
    Q_PROPERTY(int slideIndex READ slideIndex NOTIFY slideIndexChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString noteId READ noteId CONSTANT)
    // Grows with each answered title lookup: the chips ask again.
    Q_PROPERTY(int titlesRevision READ titlesRevision NOTIFY titlesChanged)

public:
    struct Deps {
        // This window's id: messages it broadcast itself are ignored.
        int windowId = -1;
        QString noteId;
        bool borderless = false;
        // The line to the main window: calls both ways.
        std::shared_ptr<WindowChannel> link;
        WindowNative* native = nullptr;
        // The main window's quit is announced here.
        WindowMessageBus* bus = nullptr;
        // Pings every 500 ms; three missed in a row close the window.
        MainWindowLiveness::Ping ping;
        std::shared_ptr<TimerSource> timers = TimerSource::system();
        std::function<void()> closeWindow;
        std::function<void()> hideWindow;
        // The settings read again (at the start and on "settings_changed");
        // a failure keeps the ones in force.
        std::function<QCoro::Task<void>()> loadSettings;
        // Whether the system shows dark colours now.
        std::function<bool()> systemDark;
    };

    // How long a close waits for the main window to take its report.
    static constexpr int kCloseWaitMs = 1000;

    explicit SlidesWindowState(Deps deps);
    ~SlidesWindowState() override;

    // Answers "close", "focus" and "set_slide_index"; asks the note's title;
    // starts the watch on the main window.
    void start();
    // After the first frame: a window on an external display fills it.
    void firstFrameShown();

    int slideIndex() const { return index_; }
    QString title() const { return title_; }
    // A slide changed here (keys, clicks): reported to the main window.
    Q_INVOKABLE void showSlide(int index);
    Q_INVOKABLE void next() { showSlide(index_ + 1); }
    Q_INVOKABLE void previous() { showSlide(index_ - 1); }
    // Escape, the window's close: the main window hears it once.
    Q_INVOKABLE void requestClose();

    QString noteId() const { return deps_.noteId; }
    // A source note's title from the main window, asked once per note; empty
    // while the answer is out or when there is none.
    Q_INVOKABLE QString sourceTitle(const QString& noteId);
    int titlesRevision() const { return titlesRevision_; }
    // The main window shows the note; this window goes either way.
    Q_INVOKABLE void openSource(const QString& noteId);
    // The system's light or dark changed: the title bar follows.
    Q_INVOKABLE void platformBrightnessChanged();

Q_SIGNALS:
    void slideIndexChanged();
    void titleChanged();
    void titlesChanged();

private:
    QCoro::Task<void> loadTitle();
    QCoro::Task<void> lookUpTitle(QString noteId);
    QCoro::Task<void> jumpToSource(QString noteId);
    QCoro::Task<void> reloadSettings();
    void onMessage(const WindowMessage& message);
    void callMain(const QString& method, Json args);

    Deps deps_;
    int index_ = 0;
    QString title_;
    bool closing_ = false;
    bool closed_ = false;
    bool dark_ = false;
    QHash<QString, QString> titles_;
    QSet<QString> pendingTitles_;
    int titlesRevision_ = 0;
    std::unique_ptr<TimerSource::Handle> closeTimer_;
    std::unique_ptr<MainWindowLiveness> liveness_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
