#include "services/window_channel/window_channel.h"

#include <utility>

namespace {

WindowCallError noAnswer(const QString& method) {
    return WindowCallError(QStringLiteral("No window answers \"%1\"").arg(method),
                           QStringLiteral("没有窗口响应“%1”").arg(method), QStringLiteral("no_handler"));
}

thread_local int t_answeringWindowId = -1;

}  // namespace

int answeringWindowId() { return t_answeringWindowId; }

AnsweringWindow::AnsweringWindow(int windowId) : previous_(std::exchange(t_answeringWindowId, windowId)) {}

AnsweringWindow::~AnsweringWindow() { t_answeringWindowId = previous_; }

std::pair<std::shared_ptr<InProcessWindowChannel>, std::shared_ptr<InProcessWindowChannel>>
InProcessWindowChannel::makePair() {
    auto a = std::make_shared<InProcessWindowChannel>();
    auto b = std::make_shared<InProcessWindowChannel>();
    a->peer_ = b;
    b->peer_ = a;
    return {a, b};
}

QCoro::Task<Json> InProcessWindowChannel::invokeMethod(QString method, Json args) {
    std::shared_ptr<InProcessWindowChannel> peer = peer_.lock();
    if (!peer) throw noAnswer(method);
    Handler handler = peer->handlers_.value(method);
    if (!handler) throw noAnswer(method);
    ++peer->answered_;
    // Only the texts and the code cross, as they would between processes.
    try {
        Json answer = co_await handler(std::move(args));
        co_return answer;
    } catch (const AppError& e) {
        throw WindowCallError(e.en(), e.zh(), e.code());
    } catch (const std::exception& e) {
        throw WindowCallError(QString::fromUtf8(e.what()));
    }
}

void InProcessWindowChannel::setMethodHandler(const QString& method, Handler handler) {
    handlers_.insert(method, std::move(handler));
}

void InProcessWindowChannel::removeMethodHandler(const QString& method) { handlers_.remove(method); }
