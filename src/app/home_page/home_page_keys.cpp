#include "app/home_page/home_page_keys.h"

#include "core/commands/command_registry.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <utility>

namespace tessik::detail_home_page_keys {

// Ctrl, or Meta (the Command form), alone among the modifiers or with Shift.
bool commandModifier(Qt::KeyboardModifiers m) {
    return m.testFlag(Qt::ControlModifier) != m.testFlag(Qt::MetaModifier);
}

Qt::KeyboardModifiers withoutKeypad(Qt::KeyboardModifiers m) { return m & ~Qt::KeypadModifier; }

}  // namespace tessik::detail_home_page_keys

namespace dhpk = tessik::detail_home_page_keys;

HomePageKeys::HomePageKeys(HomePageContext& context, std::unique_ptr<HomePageKeysPeers> peers)
    : HomePagePart(context, QStringLiteral("keys")), peers_(std::move(peers)) {}

HomePageKeys::~HomePageKeys() {
    if (installed_ && qApp) qApp->removeEventFilter(this);
}

void HomePageKeys::attachWindow(QQuickWindow* window) {
    if (window_ == window) return;
    QObject::disconnect(keyboardMoves_);
    window_ = window;
    typeAhead_.reset();
    if (!window) return;
    QPointer<HomePageKeys> self = this;
    LaunchTypeAhead::Host host;
    host.keyboard = [self]() {
        QQuickItem* f = self && self->window_ ? self->window_->activeFocusItem() : nullptr;
        if (!f || !f->isVisible() || !f->isEnabled()) return LaunchTypeAhead::Keyboard::nobody;
        if (self->peers_->isEditorSurface(f)) return LaunchTypeAhead::Keyboard::editor;
        if (f->inherits("QQuickTextInput") || f->inherits("QQuickTextEdit")) return LaunchTypeAhead::Keyboard::field;
        return LaunchTypeAhead::Keyboard::nobody;
    };
    host.launchPending = [self] { return self && self->peers_->launchPending(); };
    host.dialogOpen = [self] {
        if (!self || !self->window_) return false;
        const QList<DialogController*> open = DialogController::openDialogs();
        return std::any_of(open.cbegin(), open.cend(), [w = self->window_.data()](const DialogController* d) { return d->window() == w; });
    };
    host.deliver = [self](QKeyEvent& event) {
        if (self && self->window_) QCoreApplication::sendEvent(self->window_, &event);
    };
    host.later = [self](std::function<void()> step) {
        if (self) QMetaObject::invokeMethod(self, std::move(step), Qt::QueuedConnection);
    };
    typeAhead_ = std::make_unique<LaunchTypeAhead>(std::move(host));
    keyboardMoves_ = connect(window, &QQuickWindow::activeFocusItemChanged, this, [this] {
        if (typeAhead_) typeAhead_->keyboardMoved();
    });
}

std::optional<HomePageKeys::Intent> HomePageKeys::intentForKeys(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers m = dhpk::withoutKeypad(modifiers);
    if (key == Qt::Key_F11) return m == Qt::NoModifier ? std::optional(Intent::toggleFocusMode) : std::nullopt;
    if (!dhpk::commandModifier(m) || m.testFlag(Qt::AltModifier)) return std::nullopt;
    if (!m.testFlag(Qt::ShiftModifier)) {
        switch (key) {
        case Qt::Key_S: return Intent::saveNote;
        case Qt::Key_P: return Intent::openSearchActivity;
        case Qt::Key_F: return Intent::focusSearch;
        case Qt::Key_O: return Intent::openVault;
        default: return std::nullopt;
        }
    }
    switch (key) {
    case Qt::Key_B: return Intent::toggleSidebar;
    case Qt::Key_F: return Intent::toggleFocusMode;
    case Qt::Key_T: return Intent::openTagPalette;
    case Qt::Key_P: return Intent::openCommandPalette;
    case Qt::Key_R: return Intent::quickReminder;
    default: return std::nullopt;
    }
}

bool HomePageKeys::globalHandlerConsumes(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers m = dhpk::withoutKeypad(modifiers);
    return key == Qt::Key_B && m.testFlag(Qt::ShiftModifier) &&
           (m.testFlag(Qt::ControlModifier) || m.testFlag(Qt::MetaModifier));
}

bool HomePageKeys::globalKeyHandler(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    const Qt::KeyboardModifiers m = event.modifiers();
    if (globalHandlerConsumes(event.key(), m) && !modalOpen()) {
        // A held chord toggles once: its repeats are taken and do nothing.
        if (!event.isAutoRepeat()) {
            peers_->toggleSidebar();
        }
        return true;
    }
    if (event.isAutoRepeat()) return false;
    // A copy from a dialog's field is cleared from the clipboard too.
    const bool command = m.testFlag(Qt::ControlModifier) || m.testFlag(Qt::MetaModifier);
    if (command && !m.testFlag(Qt::ShiftModifier) && (event.key() == Qt::Key_C || event.key() == Qt::Key_X)) {
        peers_->armClipClearTimer();
    }
    return false;
}

bool HomePageKeys::windowQuitKeys(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers m = dhpk::withoutKeypad(modifiers);
    return key == Qt::Key_Q && (m == Qt::ControlModifier || m == Qt::MetaModifier);
}

bool HomePageKeys::modalOpen() const {
    if (peers_->pageQuestionOpen()) return true;
    if (!window_) return false;
    const QList<DialogController*> open = DialogController::openDialogs();
    return std::any_of(open.cbegin(), open.cend(), [this](const DialogController* d) { return d->window() == window_; });
}

HomePageKeys::Route HomePageKeys::route(int key, Qt::KeyboardModifiers modifiers, bool editorFocused) const {
    const Qt::KeyboardModifiers m = dhpk::withoutKeypad(modifiers);
    QPointer<HomePageKeys> self = const_cast<HomePageKeys*>(this);

    // The page's own keys: the tabs while there are some, and focus mode.
    const bool control = m.testFlag(Qt::ControlModifier) && !m.testFlag(Qt::AltModifier) && !m.testFlag(Qt::MetaModifier);
    if (control && peers_->tabKeysActive() &&
        (key == Qt::Key_Tab || key == Qt::Key_Backtab || (key == Qt::Key_W && !m.testFlag(Qt::ShiftModifier)))) {
        return {Layer::page, {}, [self, key, m] {
                    if (self) self->peers_->handleTabKey(key, m);
                }};
    }
    if ((key == Qt::Key_F11 && m == Qt::NoModifier) ||
        (key == Qt::Key_F && control && m.testFlag(Qt::ShiftModifier))) {
        return {Layer::page, {}, [self] {
                    if (self) self->peers_->toggleFocusMode();
                }};
    }

    // The bound commands' keys; an editor command only while the editor has the keys.
    const std::map<KeyActivator, ShortcutBinding> bindings = CommandRegistry::instance().buildShortcutBindings();
    for (const KeyActivator& keys : keyActivatorsFor(key, m)) {
        const auto it = bindings.find(keys);
        if (it == bindings.end() || (it->second.scope == CommandScope::editor && !editorFocused)) continue;
        const QString id = it->second.id;
        return {Layer::commands, id, [id] { CommandRegistry::instance().runUnrecorded(id); }};
    }

    if (const std::optional<Intent> intent = intentForKeys(key, m)) {
        if (*intent == Intent::quickReminder && !peers_->offersQuickReminder()) return {};
        return {Layer::intents, {}, [self, intent = *intent] {
                    if (self) self->runIntent(intent);
                }};
    }
    return {};
}

void HomePageKeys::runIntent(Intent intent) {
    switch (intent) {
    case Intent::saveNote: peers_->saveNote(); break;
    case Intent::openSearchActivity: peers_->openSearchActivity(); break;
    case Intent::focusSearch: peers_->focusSearch(); break;
    case Intent::openVault: peers_->switchOrCreateVault(); break;
    case Intent::toggleSidebar: peers_->toggleSidebar(); break;
    case Intent::toggleFocusMode: peers_->toggleFocusMode(); break;
    case Intent::openTagPalette: peers_->openTagPalette(); break;
    case Intent::openCommandPalette: peers_->openCommandPalette(); break;
    case Intent::quickReminder: peers_->openQuickReminder(); break;
    }
}

void HomePageKeys::initStep(HomeInitStep step) {
    if (step == HomeInitStep::keyHandler && qApp && !installed_) {
        qApp->installEventFilter(this);
        installed_ = true;
    }
}

void HomePageKeys::disposeStep(HomeDisposeStep step) {
    if (step == HomeDisposeStep::backupSyncAndClipboard && installed_) {
        if (qApp) qApp->removeEventFilter(this);
        installed_ = false;
    }
}

bool HomePageKeys::inMainWindow(QObject* object) const {
    if (!window_ || !object) return false;
    if (object == window_) return true;
    const auto* item = qobject_cast<QQuickItem*>(object);
    return item && item->window() == window_;
}

bool HomePageKeys::editorFocused() const { return window_ && peers_->isEditorSurface(window_->activeFocusItem()); }

bool HomePageKeys::eventFilter(QObject* watched, QEvent* event) {
    if (delivering_) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (!inMainWindow(watched)) return false;
        shortcutOverride(watched, static_cast<QKeyEvent*>(event));
        return true;
    case QEvent::KeyPress:
        if (watched != window_) return false;
        if (typeAhead_ && typeAhead_->keyEvent(*static_cast<QKeyEvent*>(event))) {
            peers_->feedAutoLock();
            return true;
        }
        return keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        // Every key counts as activity, its release too.
        if (watched == window_) {
            peers_->feedAutoLock();
            if (typeAhead_ && typeAhead_->keyEvent(*static_cast<QKeyEvent*>(event))) return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (typeAhead_ && watched == window_) typeAhead_->pointerPressed();
        return false;
    default: return false;
    }
}

// Qt asks the focused item whether it keeps a key before shortcuts act. It is
// asked here first; a key it leaves is claimed for the page's layers, so the
// press reaches them and not the item, and window shortcuts (Ctrl+Q's quit)
// see only what no layer takes.
void HomePageKeys::shortcutOverride(QObject* watched, QKeyEvent* event) {
    pending_.reset();
    const int key = event->key();
    const Qt::KeyboardModifiers m = event->modifiers();
    const bool modal = modalOpen();
    if (globalHandlerConsumes(key, m) && !modal) {
        event->accept();
        return;
    }
    event->ignore();
    delivering_ = true;
    QCoreApplication::sendEvent(watched, event);
    delivering_ = false;
    if (event->isAccepted()) {
        pending_ = Pending{key, m, Route{Layer::focusedItem, {}, {}}};
        return;
    }
    if (modal) {
        // None of the page's layers act. A shortcut of the dialog's own (a
        // file chooser's Ctrl+L) still does; the window's quit waits, claimed
        // for no layer so that the press goes to the focused item as it is.
        if (windowQuitKeys(key, m)) {
            pending_ = Pending{key, m, Route{}};
            event->accept();
        }
        return;
    }
    Route r = route(key, m, editorFocused());
    if (r.layer == Layer::none) return;
    pending_ = Pending{key, m, std::move(r)};
    event->accept();
}

bool HomePageKeys::keyPress(QKeyEvent* event) {
    peers_->feedAutoLock();
    // The tab preview sees Escape without taking it from the rest of the window.
    if (!modalOpen()) peers_->tabPreviewKeyPressed(event->key());
    if (globalKeyHandler(*event)) {
        pending_.reset();
        lastLayer_ = Layer::global;
        return true;
    }
    std::optional<Pending> pending = std::exchange(pending_, std::nullopt);
    if (!pending || pending->key != event->key() || pending->modifiers != event->modifiers()) {
        lastLayer_ = Layer::none;
        return false;
    }
    lastLayer_ = pending->route.layer;
    if (!pending->route.run) return false;
    pending->route.run();
    return true;
}
