#include "core/window_manager/window_message_bus.h"

#include "core/window_manager/window_store.h"
#include "platform/app_paths.h"
#include "utils/coro.h"
#include "utils/instance_slot.h"
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>

#include <algorithm>
#include <limits>

WindowMessageBus& WindowMessageBus::instance() {
    if (WindowMessageBus* b = InstanceOverride<WindowMessageBus>::current()) return *b;
    static WindowMessageBus bus;
    return bus;
}

void WindowMessageBus::setInstanceForTests(WindowMessageBus* bus) {
    InstanceOverride<WindowMessageBus>::exchange(bus);
}

WindowMessageBus::WindowMessageBus() : WindowMessageBus(Options{}) {}

WindowMessageBus::WindowMessageBus(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (!options_.clock) options_.clock = Clock::system();
    if (!options_.timers) options_.timers = TimerSource::system();
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(5000);
    qRegisterMetaType<WindowMessage>();
}

WindowMessageBus::~WindowMessageBus() {
    *alive_ = false;
    pollTimer_.reset();
    pool_.waitForDone();
}

QString WindowMessageBus::filePath() {
    QMutexLocker lock(&fileMutex_);
    if (file_.isEmpty()) {
        const QString support = options_.supportDir.isEmpty() ? AppPaths::supportDir() : options_.supportDir;
        file_ = QDir(window_store::ensureFolder(support)).filePath(QLatin1String(kFileName));
    }
    window_store::ensureFile(file_, QByteArrayLiteral("[]"));
    return file_;
}

QList<WindowMessage> WindowMessageBus::parse(const QByteArray& text, bool* isArray) {
    if (isArray) *isArray = false;
    if (text.trimmed().isEmpty()) {
        if (isArray) *isArray = true;
        return {};
    }
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_array()) return {};
    if (isArray) *isArray = true;
    QList<WindowMessage> out;
    out.reserve(static_cast<qsizetype>(parsed->size()));
    for (const Json& element : *parsed) {
        if (std::optional<WindowMessage> m = WindowMessage::fromJson(element)) out.append(std::move(*m));
    }
    return out;
}

QCoro::Task<std::optional<WindowMessage>> WindowMessageBus::broadcast(WindowMessage message) {
    std::shared_ptr<const Clock> clock = options_.clock;
    if (message.timestamp == 0) message.timestamp = clock->nowMs();
    Q_EMIT broadcasted(message);
    auto job = [this, clock, message]() -> std::optional<WindowMessage> {
        std::optional<WindowMessage> stored;
        const bool ok = window_store::changeLocked(filePath(), [&](const QByteArray& current) {
            bool isArray = false;
            QList<WindowMessage> messages = parse(current, &isArray);
            if (!isArray) {
                qWarning().noquote() << "[WindowMessageBus] bus file was no array; started afresh";
            }
            WindowMessage m = message;
            qint64 latest = std::numeric_limits<qint64>::min();
            for (const WindowMessage& old : messages) latest = std::max(latest, old.timestamp);
            if (!messages.isEmpty() && latest < std::numeric_limits<qint64>::max()) {
                m.timestamp = std::max(m.timestamp, latest + 1);
            }
            messages.append(m);
            const qint64 cutoff = clock->nowMs() - kRetentionMs;
            messages.removeIf([cutoff](const WindowMessage& w) { return w.timestamp < cutoff; });
            Json array = Json::array();
            for (const WindowMessage& w : messages) array.push_back(w.toJson());
            stored = m;
            return std::optional<QByteArray>(json::dump(array));
        });
        if (!ok) return std::nullopt;
        return stored;
    };
    try {
        std::optional<WindowMessage> stored = co_await coro::inBackground(&pool_, std::move(job));
        if (!stored) qWarning().noquote() << "[WindowMessageBus] message dropped:" << message.type;
        co_return stored;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[WindowMessageBus] broadcast failed:" << e.what();
        co_return std::nullopt;
    }
}

void WindowMessageBus::startListening() {
    if (listening_) return;
    listening_ = true;
    ++session_;
    lastSeenMs_ = options_.clock->nowMs();
    armPoll();
}

void WindowMessageBus::stopListening() {
    listening_ = false;
    pollTimer_.reset();
}

void WindowMessageBus::armPoll() {
    std::weak_ptr<bool> alive = alive_;
    pollTimer_ = options_.timers->startSingleShot(std::chrono::milliseconds(kPollIntervalMs), [this, alive] {
        if (alive.expired() || !listening_) return;
        armPoll();
        // A tick that finds the previous poll still running leaves it be.
        if (!polling_) pollMessages();
    });
}

QCoro::Task<void> WindowMessageBus::pollMessages() {
    if (polling_) co_return;
    polling_ = true;
    const quint64 session = session_;
    std::weak_ptr<bool> alive = alive_;
    QList<WindowMessage> messages;
    bool readable = false;
    try {
        auto job = [this]() -> std::optional<QByteArray> { return window_store::read(filePath()); };
        std::optional<QByteArray> text = co_await coro::inBackground(&pool_, std::move(job));
        if (text) messages = parse(*text, &readable);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[WindowMessageBus] poll failed:" << e.what();
    }
    if (alive.expired()) co_return;
    polling_ = false;
    if (!readable || !listening_ || session != session_) co_return;
    QList<WindowMessage> fresh;
    for (const WindowMessage& m : messages) {
        if (m.timestamp > lastSeenMs_) fresh.append(m);
    }
    if (fresh.isEmpty()) co_return;
    lastSeenMs_ = fresh.last().timestamp;
    for (const WindowMessage& m : fresh) {
        Q_EMIT received(m);
        if (alive.expired()) co_return;
    }
}
