#include "core/ai/writing/ai_text_broadcast.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

std::shared_ptr<AiTextBroadcast> AiTextBroadcast::make() {
    return std::shared_ptr<AiTextBroadcast>(new AiTextBroadcast());
}

int AiTextBroadcast::listen(Listener listener) {
    const int id = ++nextId_;
    listeners_.append({id, std::move(listener)});
    return id;
}

void AiTextBroadcast::unlisten(int id) {
    listeners_.removeIf([id](const auto& l) { return l.first == id; });
}

void AiTextBroadcast::deliver(std::function<void(const Listener&)> call) {
    // Held until delivered: the job may drop the stream before the end reaches anyone.
    std::shared_ptr<AiTextBroadcast> self = shared_from_this();
    // The listeners of now: one that subscribes later must not get this piece.
    QList<int> ids;
    for (const auto& l : listeners_) ids << l.first;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, ids, call = std::move(call)] {
            const QList<std::pair<int, Listener>> current = self->listeners_;
            for (const auto& [id, listener] : current) {
                if (ids.contains(id)) call(listener);
            }
        },
        Qt::QueuedConnection);
}

void AiTextBroadcast::add(const QString& piece) {
    if (closed_) return;
    deliver([piece](const Listener& l) {
        if (l.onPiece) l.onPiece(piece);
    });
}

void AiTextBroadcast::addError(std::exception_ptr error) {
    if (closed_) return;
    deliver([error](const Listener& l) {
        if (l.onError) l.onError(error);
    });
}

void AiTextBroadcast::close() {
    if (closed_) return;
    closed_ = true;
    deliver([](const Listener& l) {
        if (l.onDone) l.onDone();
    });
}
