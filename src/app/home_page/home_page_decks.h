#pragma once
// A slide deck presented in a window of its own. With one display the
// window opens beside the main window and the deck stays as it was here;
// with a second display the window goes there without a frame and the deck's
// place here becomes the presenter console, both keeping the slide in step.
#include "app/home_page/home_page_part.h"
#include "app/home_page/home_page_sub_windows.h"
#include "platform/displays.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class NoteEntry;

// The presenter console's slide of one note.
class ConsoleIndex : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home page")
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)

public:
    using QObject::QObject;
    int value() const { return value_; }
    void setValue(int value) {
        if (value == value_) return;
        value_ = value;
        Q_EMIT valueChanged(value_);
    }

Q_SIGNALS:
    void valueChanged(int value);

private:
    int value_ = 0;
};

class HomePageDecks : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")

public:
    static constexpr QSize kWindowSize{1280, 800};
    // Placing a window on the main display assumes a screen of this size.
    static constexpr QSize kAssumedScreen{1366, 768};

    struct Hooks {
        // The desktop's displays when null.
        const DisplayList* displays = nullptr;
    };

    // The windows the slides open in; the tabs' snack for a failure.
    HomePageDecks(HomePageContext& page, std::unique_ptr<HomePageSubWindows> windows,
                  std::function<void(const QString&)> showTabsSnack);
    void setHooks(Hooks hooks) { hooks_ = hooks; }

    // Beside the main window (its corner, when known), cascading by id.
    static QRect windowFrame(int windowId, std::optional<QPoint> mainCorner);
    // On the external display: its visible corner plus (48, 48).
    static QRect externalFrame(const DisplayInfo& display);

    // The slides screen's present-in-window action.
    QCoro::Task<void> openDeckInNewWindow(std::shared_ptr<NoteEntry> note);
    // The first display that is not the primary one, when there are two.
    std::optional<DisplayInfo> findExternalDisplay() const;
    // The slides screen's button: the listed note's deck in a window, the
    // console (when there is one) starting on the slide shown here.
    Q_INVOKABLE void presentInWindow(const QString& noteId, int shownIndex);
    // Whether windows can be made here at all.
    Q_INVOKABLE bool canPresentInWindow() const;
    // Made with 0 on first use; sends each change to the note's window.
    Q_INVOKABLE ConsoleIndex* consoleIndexFor(const QString& noteId);
    // The console's end action: the window closes, the console goes.
    Q_INVOKABLE void endDeckPresentation(const QString& noteId);
    void clearDeckConsole(const QString& noteId);

    // The slides window reports its slide; not sent back.
    void applyConsoleIndexFromWindow(const QString& noteId, int index);
    Q_INVOKABLE bool inConsole(const QString& noteId) const { return consoleNotes_.contains(noteId); }
    std::optional<int> windowOf(const QString& noteId) const;
    // The slides screen's key: built anew when a console starts or ends.
    Q_INVOKABLE QString deckKey(const QString& noteId) const;

Q_SIGNALS:
    // A console started or ended: the page is built again.
    void consoleChanged(const QString& noteId);

private:
    const DisplayList& displays() const;
    void sendIndex(const QString& noteId, int index);

    std::unique_ptr<HomePageSubWindows> windows_;
    std::function<void(const QString&)> showTabsSnack_;
    Hooks hooks_;
    QHash<QString, int> windowIds_;
    QSet<QString> consoleNotes_;
    QHash<QString, ConsoleIndex*> consoleIndexes_;
    QSet<QString> indexEcho_;
};
