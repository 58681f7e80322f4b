#include "ui/editor_window/editor_window_state.h"

#include "core/window_manager/main_window_ipc.h"
#include "core/window_manager/main_window_liveness.h"
#include "core/window_manager/window_message_bus.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "platform/window_native.h"
#include "services/note_service/note_service.h"
#include "services/save_manager/save_manager.h"
#include "services/signal_service/signal_service.h"
#include "services/window_channel/window_channel.h"
#include "utils/bilingual.h"
#include "utils/coro_timing.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QScopeGuard>


namespace tessik::detail_editor_window {

// The note store's line to the main window: each write of this window's
// note that the main window took is announced on the bus.
class AnnouncingChannel final : public WindowChannel {
public:
    AnnouncingChannel(std::shared_ptr<WindowChannel> inner, std::function<void(const QString&)> written)
        : inner_(std::move(inner)), written_(std::move(written)) {}
    QCoro::Task<Json> invokeMethod(QString method, Json args) override {
        const bool write = method == window_methods::kWritePrimaryJson;
        const QString noteId = write ? json::toQ(args.value("note_id", std::string())) : QString();
        Json answer = co_await inner_->invokeMethod(std::move(method), std::move(args));
        if (write && written_) written_(noteId);
        co_return answer;
    }
    void setMethodHandler(const QString& method, Handler handler) override {
        inner_->setMethodHandler(method, std::move(handler));
    }
    void removeMethodHandler(const QString& method) override { inner_->removeMethodHandler(method); }

private:
    std::shared_ptr<WindowChannel> inner_;
    std::function<void(const QString&)> written_;
};

QString readWholeText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        throw IoError(QStringLiteral("Cannot read ") + path, QStringLiteral("无法读取 ") + path,
                      QStringLiteral("read_failed"));
    }
    return QString::fromUtf8(f.readAll());
}

}  // namespace tessik::detail_editor_window

using namespace tessik::detail_editor_window;

EditorWindowState::EditorWindowState(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.timers) deps_.timers = TimerSource::system();
    if (!deps_.readText) deps_.readText = &readWholeText;
}

EditorWindowState::~EditorWindowState() {
    *alive_ = false;
    liveness_.reset();
    snackTimer_.reset();
    if (deps_.bus && listening_) deps_.bus->disconnect(this);
    if (saveMgr_) saveMgr_->dispose();
}

std::shared_ptr<WindowChannel> EditorWindowState::storeChannel(std::shared_ptr<WindowChannel> link,
                                                               std::function<void(const QString&)> written) {
    return std::make_shared<AnnouncingChannel>(std::move(link), std::move(written));
}

void EditorWindowState::start() {
    std::weak_ptr<bool> alive = alive_;
    SaveManager::Options o;
    o.timers = deps_.timers;
    if (deps_.writer) o.writer = deps_.writer;
    o.afterWrite = [this, alive](const QString&, const QString&) {
        if (!alive.expired()) broadcastNoteUpdated();
    };
    saveMgr_ = std::make_unique<SaveManager>(std::move(o));
    brightnessDark_ = deps_.systemDark ? deps_.systemDark() : false;
    updateTitleBarTheme();
    if (deps_.link) {
        for (const QString& method : {QStringLiteral("close"), QStringLiteral("focus"), window_methods::kFlushPrimaryJson}) {
            deps_.link->setMethodHandler(method, [this, alive, method](Json args) -> QCoro::Task<Json> {
                if (alive.expired()) co_return Json();
                co_return co_await handleIPC(method, std::move(args));
            });
        }
    }
    loadSettings();
    loadInitialNote();
    if (deps_.registry) deps_.registry->registerNote(deps_.noteId, deps_.windowId);
    if (deps_.bus) {
        connect(deps_.bus, &WindowMessageBus::received, this, &EditorWindowState::onMessage);
        deps_.bus->startListening();
        listening_ = true;
    }
    watchMainWindow();
}

void EditorWindowState::watchMainWindow() {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<MainWindowIPC> ipc = deps_.ipc;
    MainWindowLiveness::Options lo;
    lo.intervalMs = kPingIntervalMs;
    lo.limitMs = kPingLimitMs;
    lo.missesToClose = kMissedPingsToClose;
    lo.timers = deps_.timers;
    liveness_ = std::make_unique<MainWindowLiveness>(
        [ipc](qint64 limitMs) -> QCoro::Task<bool> {
            if (!ipc) co_return false;
            co_return co_await ipc->ping(limitMs);
        },
        lo,
        [this, alive] {
            if (!alive.expired()) mainWindowMissedPings();
        });
    liveness_->start();
}

QCoro::Task<void> EditorWindowState::mainWindowMissedPings() {
    std::weak_ptr<bool> alive = alive_;
    // A main window that went fails a call on the link at once; a stalled
    // one (a starved machine) answers once it runs again, and closing on it
    // would send the user's next keys to the main window.
    bool there = false;
    if (std::shared_ptr<WindowChannel> link = deps_.link) {
        try {
            co_await link->invokeMethod(QStringLiteral("ping"), Json::object());
            there = true;
        } catch (...) {
        }
    }
    if (alive.expired() || closing_) co_return;
    if (there) {
        qWarning().noquote() << "[EditorWindow] the main window answered late; still watching";
        // Queued: the watch that called here may still be on the stack.
        QMetaObject::invokeMethod(
            this, [this, alive] {
                if (!alive.expired() && !closing_) watchMainWindow();
            },
            Qt::QueuedConnection);
        co_return;
    }
    qWarning().noquote() << "[EditorWindow] the main window stopped answering; closing";
    cleanupAndClose();
}

QString EditorWindowState::windowTitle() const {
    if (note_) return note_->title();
    return QStringLiteral("Editor");
}

QString EditorWindowState::paperColor() const { return settings_.editorPaperColorHex; }

bool EditorWindowState::chinese() const { return interfaceIsChinese(); }

bool EditorWindowState::isEncryptedPath(const QString& path) const {
    return path.endsWith(QLatin1String(".md.enc")) || path.endsWith(QLatin1String(".json.enc"));
}

void EditorWindowState::updateTitleBarTheme() {
    if (!deps_.native) return;
    try {
        deps_.native->setTitleBarTheme();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EditorWindow] title bar theme:" << failureMessage(e);
    }
}

void EditorWindowState::platformBrightnessChanged() {
    const bool dark = deps_.systemDark ? deps_.systemDark() : false;
    if (brightnessDark_ == dark) return;
    brightnessDark_ = dark;
    updateTitleBarTheme();
}

QCoro::Task<void> EditorWindowState::loadSettings() {
    if (!deps_.loadSettings) co_return;
    std::weak_ptr<bool> alive = alive_;
    try {
        AppSettings loaded = co_await deps_.loadSettings();
        if (alive.expired()) co_return;
        settings_ = std::move(loaded);
        if (pane_) {
            EditorPaneArgs next = paneArgs();
            pane_->updateArgs(std::move(next));
        }
        Q_EMIT changed();
    } catch (...) {
        qWarning().noquote() << "[EditorWindow] settings not loaded:" << failureMessage(std::current_exception());
    }
}

QCoro::Task<void> EditorWindowState::loadInitialNote() {
    std::weak_ptr<bool> alive = alive_;
    loading_ = true;
    error_.clear();
    errorDetail_.clear();
    Q_EMIT changed();
    try {
        QString path = deps_.notePath;
        if (!QFileInfo::exists(path) && path.endsWith(QLatin1String(".md.enc"))) {
            const QString sibling = path.chopped(int(qstrlen(".md.enc"))) + QStringLiteral(".json.enc");
            if (QFileInfo::exists(sibling)) path = sibling;
        }
        if (!QFileInfo::exists(path)) {
            throw IoError(QStringLiteral("Note file not found: ") + deps_.notePath,
                          QStringLiteral("找不到笔记文件：") + deps_.notePath, QStringLiteral("note_not_found"));
        }
        QString text;
        if (!isEncryptedPath(path)) {
            text = deps_.readText(path);
        } else {
            if (!deps_.ipc) throw IPCException(QStringLiteral("No main window"), std::nullopt, QStringLiteral("没有主窗口"));
            text = co_await deps_.ipc->decryptNote(deps_.noteId);
        }
        if (alive.expired()) co_return;
        NoteService& notes = deps_.notes ? *deps_.notes : NoteService::instance();
        note_ = notes.parseNote(deps_.notePath, text);
        loading_ = false;
        buildPane();
        Q_EMIT changed();
    } catch (const IPCException& e) {
        if (alive.expired()) co_return;
        error_ = e.messageText();
        errorDetail_ = e.cause().value_or(QString());
        loading_ = false;
        Q_EMIT changed();
    } catch (...) {
        if (alive.expired()) co_return;
        error_ = failureMessage(std::current_exception());
        loading_ = false;
        Q_EMIT changed();
    }
}

EditorPaneArgs EditorWindowState::paneArgs() {
    EditorPaneArgs a;
    a.note = note_;
    a.settings = settings_;
    a.appSettings = settings_;
    a.linkTargets = note_ ? links::NoteTitleSet{note_->title()} : links::NoteTitleSet{};
    a.paperColorHex = settings_.editorPaperColorHex;
    std::weak_ptr<bool> alive = alive_;
    a.onContentChanged = [this, alive] {
        if (alive.expired() || changedMarked_) return;
        changedMarked_ = true;
        Q_EMIT changed();
    };
    a.onSaveRequested = [this, alive](const QString& markdown) {
        if (!alive.expired()) saveNote(markdown);
    };
    a.onMetaRestored = [this, alive] {
        if (!alive.expired()) Q_EMIT changed();
    };
    std::shared_ptr<MainWindowIPC> ipc = deps_.ipc;
    a.onOpenLink = [ipc](const QString& url) {
        if (ipc) ipc->openLink(url);
    };
    a.onOpenNote = [this, alive, ipc](std::shared_ptr<NoteEntry> entry) {
        if (alive.expired() || !entry) return;
        if (ipc) ipc->navigateToNote(entry->id());
        returnToMainWindow();
    };
    const std::shared_ptr<NoteEntry> note = note_;
    a.allNotes = [note]() -> QList<std::shared_ptr<NoteEntry>> {
        if (!note) return {};
        return {note};
    };
    a.focusMode = focusMode_;
    a.onFetchNoteBlocks = [](QString) -> QCoro::Task<QList<links::NoteBlockInfo>> { co_return {}; };
    // The cover picture, read by the main window like the note's others.
    a.onLoadAttachment = [notes = deps_.notes, noteId = deps_.noteId](QString resourceId) {
        // Arguments, not captures: the pane may replace this function while a read runs.
        return [](NoteService* service, QString note, QString resource) -> QCoro::Task<QByteArray> {
            if (!service) co_return QByteArray();
            std::optional<QByteArray> bytes = co_await service->readAttachmentSmart(note, resource);
            co_return bytes.value_or(QByteArray());
        }(notes, noteId, std::move(resourceId));
    };
    a.onTitleChanged = [](QString, QString) -> QCoro::Task<void> { co_return; };
    a.onNewNote = [] {};
    a.onTagsChanged = [] {};
    a.showSnack = [this, alive](const QString& text) {
        if (!alive.expired()) setSnack(text, QString());
    };
    a.key = paneKey_;
    return a;
}

void EditorWindowState::buildPane() {
    if (!note_) return;
    if (deps_.makePane) {
        pane_ = deps_.makePane(paneArgs(), this);
        return;
    }
    pane_ = std::make_unique<EditorPaneState>(paneArgs(), this);
    pane_->load();
}

void EditorWindowState::toggleFocusMode() {
    focusMode_ = !focusMode_;
    if (pane_) pane_->updateArgs(paneArgs());
    Q_EMIT changed();
}

QCoro::Task<Json> EditorWindowState::handleIPC(QString method, Json) {
    if (method == QLatin1String("close")) {
        co_await cleanupAndClose();
        co_return Json();
    }
    if (method == QLatin1String("focus")) {
        // A failure here fails the call.
        if (deps_.native) deps_.native->focusWindow();
        co_return Json();
    }
    if (method == window_methods::kFlushPrimaryJson) {
        co_await flushSteps();
        co_return Json();
    }
    co_return Json();
}

void EditorWindowState::onMessage(const WindowMessage& message) {
    const QString& type = message.type;
    if (type == window_messages::kMainWindowClosing) {
        if (deps_.hideWindow) deps_.hideWindow();
        cleanupAndClose();
    } else if (type == window_messages::kLockAllNotes) {
        if (!note_ || !note_->meta().hasNp) return;
        if (deps_.hideWindow) deps_.hideWindow();
        cleanupAndClose();
    } else if (type == window_messages::kSettingsChanged) {
        loadSettings();
    } else if (type == window_messages::kFocus) {
        try {
            if (deps_.native) deps_.native->focusWindow();
        } catch (const std::exception& e) {
            qWarning().noquote() << "[EditorWindow] focus:" << failureMessage(e);
        }
    } else if (type == window_messages::kNoteUpdated) {
        if (message.fromWindowId == deps_.windowId || !note_) return;
        if (message.text("note_id") != deps_.noteId) return;
        showReloadPrompt();
    }
}

int EditorWindowState::missedPings() const { return liveness_ ? liveness_->missed() : 0; }

void EditorWindowState::broadcast(const QString& type, Json data) {
    if (!deps_.bus) return;
    deps_.bus->broadcast(WindowMessage(type, std::move(data), deps_.windowId));
}

QCoro::Task<void> EditorWindowState::broadcastAwaited(QString type, Json data) {
    if (!deps_.bus) co_return;
    co_await deps_.bus->broadcast(WindowMessage(type, std::move(data), deps_.windowId));
}

void EditorWindowState::broadcastNoteUpdated() {
    if (!note_) return;
    broadcast(window_messages::kNoteUpdated, Json{{"note_id", json::toStd(deps_.noteId)}});
}

void EditorWindowState::postError(const QString& text) {
    SignalService::instance().post(SignalType::error, text);
    setSnack(text, QString());
}

QCoro::Task<void> EditorWindowState::saveNote(QString markdown) {
    if (!note_) co_return;
    std::weak_ptr<bool> alive = alive_;
    try {
        co_await broadcastAwaited(window_messages::kSignalSaving, Json::object());
        if (alive.expired()) co_return;
        if (isEncryptedPath(note_->file())) {
            // An encrypted note is written by the main window, never as
            // plain text over its file.
            if (!deps_.ipc) throw IPCException(QStringLiteral("No main window"), std::nullopt, QStringLiteral("没有主窗口"));
            co_await deps_.ipc->encryptNote(deps_.noteId, markdown);
            if (alive.expired()) co_return;
            broadcastNoteUpdated();
        } else {
            co_await saveMgr_->save(note_->file(), markdown);
        }
        if (alive.expired()) co_return;
        co_await broadcastAwaited(window_messages::kSignalSaved, Json::object());
    } catch (const IPCException& e) {
        if (alive.expired()) co_return;
        broadcast(window_messages::kSignalError, Json{{"message", json::toStd(e.messageText())}});
        postError(bilingual(QStringLiteral("Save failed: "), QStringLiteral("保存失败：")) + e.messageText());
    } catch (...) {
        if (alive.expired()) co_return;
        const QString text = failureMessage(std::current_exception());
        broadcast(window_messages::kSignalError, Json{{"message", json::toStd(text)}});
        postError(bilingual(QStringLiteral("Save failed: "), QStringLiteral("保存失败：")) + text);
    }
}

QCoro::Task<void> EditorWindowState::returnToMainWindow() {
    if (!note_) co_return;
    std::weak_ptr<bool> alive = alive_;
    // The main window opens the note in a tab and then asks this window to
    // close: what was typed must be written before it reads the note.
    co_await flushAll();
    if (alive.expired() || !note_) co_return;
    try {
        Json data = Json::object();
        data["note_id"] = json::toStd(deps_.noteId);
        data["note_path"] = json::toStd(note_->file());
        co_await broadcastAwaited(window_messages::kOpenNote, std::move(data));
        if (alive.expired() || !note_) co_return;
        if (deps_.registry) co_await deps_.registry->unregisterNote(deps_.noteId);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EditorWindow] hand-back:" << failureMessage(e);
    }
}

void EditorWindowState::setSnack(QString text, QString action) {
    snack_ = std::move(text);
    snackAction_ = std::move(action);
    snackTimer_.reset();
    if (!snack_.isEmpty() && snackAction_.isEmpty()) {
        std::weak_ptr<bool> alive = alive_;
        snackTimer_ = deps_.timers->startSingleShot(std::chrono::milliseconds(4000), [this, alive] {
            if (alive.expired()) return;
            auto keep = std::move(snackTimer_);
            dismissSnack();
        });
    }
    Q_EMIT snackChanged();
}

void EditorWindowState::dismissSnack() {
    if (snack_.isEmpty() && snackAction_.isEmpty()) return;
    snack_.clear();
    snackAction_.clear();
    Q_EMIT snackChanged();
}

void EditorWindowState::showReloadPrompt() {
    if (!note_ || closing_) return;
    // Stays until the user acts on it or dismisses it.
    setSnack(bilingual(QStringLiteral("Note \"%1\" has been modified in another window"),
                       QStringLiteral("笔记“%1”已在另一个窗口中修改"))
                 .arg(note_->title()),
             QStringLiteral("reload"));
}

void EditorWindowState::snackActionTriggered() {
    const bool reload = snackAction_ == QLatin1String("reload");
    dismissSnack();
    if (reload) reloadNote();
}

QCoro::Task<void> EditorWindowState::reloadNote() {
    if (!note_) co_return;
    std::weak_ptr<bool> alive = alive_;
    try {
        QString text;
        const QString file = note_->file();
        if (isEncryptedPath(file)) {
            if (!deps_.ipc) co_return;
            text = co_await deps_.ipc->decryptNote(deps_.noteId);
        } else {
            text = deps_.readText(file);
        }
        if (alive.expired()) co_return;
        NoteService& notes = deps_.notes ? *deps_.notes : NoteService::instance();
        note_ = notes.parseNote(deps_.notePath, text);
        if (pane_) {
            pane_->updateArgs(paneArgs());
            co_await pane_->reloadFromPrimaryJson();
            if (alive.expired()) co_return;
        }
        Q_EMIT changed();
    } catch (const IPCException& e) {
        if (alive.expired()) co_return;
        setSnack(bilingual(QStringLiteral("Reload failed: "), QStringLiteral("重新加载失败：")) + e.messageText(),
                 QString());
    } catch (...) {
        qWarning().noquote() << "[EditorWindow] reload failed:" << failureMessage(std::current_exception());
    }
}

QCoro::Task<void> EditorWindowState::flushSteps() {
    std::weak_ptr<bool> alive = alive_;
    // The pane first: it hands what was typed to the note store.
    if (pane_) {
        try {
            co_await pane_->flushSaveChainAsync();
        } catch (...) {
            qWarning().noquote() << "[EditorWindow] save chain:" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
    }
    if (saveMgr_ && !saveMgr_->isDisposed()) {
        try {
            co_await saveMgr_->flushAll();
        } catch (...) {
            qWarning().noquote() << "[EditorWindow] save queue:" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
    }
    NoteService& notes = deps_.notes ? *deps_.notes : NoteService::instance();
    co_await notes.flushAllPrimaryJson();
}

namespace tessik::detail_editor_window_state {

// Returns once `ended` has, or once the main window is gone: a call on a
// link whose other end went fails, one to a stalled main window is answered
// late. A close then never ends before a write still on its way through it.
QCoro::Task<void> whileMainWindowThere(std::shared_ptr<WindowChannel> link, std::shared_ptr<TimerSource> timers,
                                       QFuture<void> ended) {
    while (!ended.isFinished()) {
        if (link) {
            try {
                co_await link->invokeMethod(QStringLiteral("ping"), Json::object());
            } catch (...) {
                co_return;
            }
        }
        if (ended.isFinished()) co_return;
        co_await coro::sleepFor(timers, std::chrono::milliseconds(100));
    }
}

}  // namespace tessik::detail_editor_window_state

QCoro::Task<void> EditorWindowState::flushAll() {
    std::weak_ptr<bool> alive = alive_;
    auto failure = std::make_shared<std::exception_ptr>();
    auto ending = std::make_shared<QPromise<void>>();
    ending->start();
    const QFuture<void> ended = ending->future();
    auto steps = [](EditorWindowState* self, std::shared_ptr<QPromise<void>> ending) -> QCoro::Task<void> {
        const auto finish = qScopeGuard([ending] { ending->finish(); });
        co_await self->flushSteps();
    }(this, std::move(ending));
    coro::Bounded outcome =
        co_await coro::awaitWithin(std::move(steps), deps_.timers, std::chrono::milliseconds(kCloseFlushLimitMs), failure);
    if (alive.expired()) co_return;
    if (outcome == coro::Bounded::timedOut) {
        // Under a starved scheduler the main window answers late; closed now,
        // this window would take the edit with it.
        qWarning().noquote() << "[EditorWindow] the writes did not end within 2 s; waiting while the main window is there";
        auto waiting = tessik::detail_editor_window_state::whileMainWindowThere(deps_.link, deps_.timers, ended);
        co_await coro::awaitWithin(std::move(waiting), deps_.timers,
                                   std::chrono::milliseconds(kCloseFlushMostMs - kCloseFlushLimitMs));
        if (alive.expired()) co_return;
        if (!ended.isFinished()) qWarning().noquote() << "[EditorWindow] the writes did not end";
        if (*failure) outcome = coro::Bounded::failed;
    }
    if (outcome == coro::Bounded::failed) qWarning().noquote() << "[EditorWindow] flush failed:" << failureMessage(*failure);
}

QCoro::Task<void> EditorWindowState::unregisterWindow() {
    if (!deps_.registry) co_return;
    try {
        co_await deps_.registry->unregisterNote(deps_.noteId);
        co_await deps_.registry->cleanupWindow(deps_.windowId);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EditorWindow] registry:" << failureMessage(e);
    }
}

QCoro::Task<void> EditorWindowState::cleanupAndClose() {
    std::weak_ptr<bool> alive = alive_;
    if (closing_) {
        if (closed_) co_await closed_->future();
        co_return;
    }
    closing_ = true;
    std::shared_ptr<QPromise<void>> closed = std::make_shared<QPromise<void>>();
    closed->start();
    closed_ = closed;
    // Ends the waiting closes whatever happens below.
    struct Finish {
        std::shared_ptr<QPromise<void>> p;
        ~Finish() { p->finish(); }
    } finish{closed};
    if (liveness_) liveness_->stop();
    qDebug().noquote() << "[EditorWindow] closing: writing what was typed";
    co_await flushAll();
    if (alive.expired()) co_return;
    if (saveMgr_) saveMgr_->dispose();
    co_await unregisterWindow();
    if (alive.expired()) co_return;
    qDebug().noquote() << "[EditorWindow] closed";
    if (deps_.closeWindow) deps_.closeWindow();
}
