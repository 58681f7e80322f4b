#pragma once
// The main window's keyboard. Every key reaches the global handler first
// (Ctrl+Shift+B, the clipboard timer, user activity); a key the focused item
// leaves then goes to the page's own keys (tabs, focus mode), the bound
// commands' keys, and last the table of the page's intents. Ctrl plays the
// part that Command plays on macOS, so Ctrl+Tab steps through the tabs.
// While a modal dialog is up in the window only its own keys act: none of
// the page's, nor the window's quit (Ctrl+Q).
#include "app/home_page/home_page_keys_peers.h"
#include "app/home_page/home_page_part.h"
#include "app/home_page/launch_type_ahead.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickWindow>

#include <functional>
#include <memory>
#include <optional>

class HomePageKeys : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")

public:
    // The page's intents, in the order of their key table.
    enum class Intent {
        saveNote,
        openSearchActivity,
        focusSearch,
        openVault,
        toggleSidebar,
        toggleFocusMode,
        openTagPalette,
        openCommandPalette,
        quickReminder,
    };
    // Which layer takes a key.
    enum class Layer { none, focusedItem, global, page, commands, intents };

    // What the layers below the focused item do with one key-down.
    struct Route {
        Layer layer = Layer::none;
        // The command id when the commands' keys take it.
        QString commandId;
        std::function<void()> run;
    };

    HomePageKeys(HomePageContext& context, std::unique_ptr<HomePageKeysPeers> peers);
    ~HomePageKeys() override;

    // The window whose keys these are (its page's view sets it).
    Q_INVOKABLE void attachWindow(QQuickWindow* window);
    QQuickWindow* window() const { return window_; }

    // The intents' key table: exactly these keys held, Ctrl or Meta as the
    // modifier; F11 alone.
    static std::optional<Intent> intentForKeys(int key, Qt::KeyboardModifiers modifiers);
    // Whether the global handler takes the key before everything else.
    static bool globalHandlerConsumes(int key, Qt::KeyboardModifiers modifiers);
    // The main window's own quit shortcut (Ctrl+Q, MainWindow.qml).
    static bool windowQuitKeys(int key, Qt::KeyboardModifiers modifiers);
    // The page's layers for a key the focused item left, without running it.
    Route route(int key, Qt::KeyboardModifiers modifiers, bool editorFocused) const;
    // The global handler for one key event: true when it is consumed.
    bool globalKeyHandler(const QKeyEvent& event);
    void runIntent(Intent intent);
    // The layer that took the last key-down in the window (tests).
    Layer lastLayer() const { return lastLayer_; }
    // Keys typed during the launch before the reopened note takes them.
    const LaunchTypeAhead* typeAhead() const { return typeAhead_.get(); }
    // A dialog of the window or a question of the page is open.
    bool modalOpen() const;

    void initStep(HomeInitStep step) override;
    void disposeStep(HomeDisposeStep step) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inMainWindow(QObject* object) const;
    bool editorFocused() const;
    void shortcutOverride(QObject* watched, QKeyEvent* event);
    bool keyPress(QKeyEvent* event);

    std::unique_ptr<HomePageKeysPeers> peers_;
    QPointer<QQuickWindow> window_;
    bool installed_ = false;
    bool delivering_ = false;
    // The key the focused item kept, or the route that takes the press to come.
    struct Pending {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        Route route;
    };
    std::optional<Pending> pending_;
    Layer lastLayer_ = Layer::none;
    std::unique_ptr<LaunchTypeAhead> typeAhead_;
    QMetaObject::Connection keyboardMoves_;
};
