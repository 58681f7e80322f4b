#pragma once
// The stream of a background AI answer as its caller reads it: pieces in
// order, then the end, or one error and the end. It keeps nothing: a
// listener gets what arrives after it subscribed. Delivery is queued on the
// event loop, so a listener never runs inside the job that produced a piece.
#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>

class AiTextBroadcast : public std::enable_shared_from_this<AiTextBroadcast> {
public:
    struct Listener {
        std::function<void(const QString& piece)> onPiece;
        std::function<void(std::exception_ptr error)> onError;
        std::function<void()> onDone;
    };

    static std::shared_ptr<AiTextBroadcast> make();

    int listen(Listener listener);
    void unlisten(int id);

    // Ignored once closed.
    void add(const QString& piece);
    void addError(std::exception_ptr error);
    void close();
    bool isClosed() const { return closed_; }

private:
    AiTextBroadcast() = default;
    void deliver(std::function<void(const Listener&)> call);

    bool closed_ = false;
    int nextId_ = 0;
    QList<std::pair<int, Listener>> listeners_;
};

using AiTextStreamPtr = std::shared_ptr<AiTextBroadcast>;

// A job id and the stream of its text.
struct AiTextHandle {
    QString jobId;
    AiTextStreamPtr stream;
};
