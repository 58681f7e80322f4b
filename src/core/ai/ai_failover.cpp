#include "core/ai/ai_failover.h"

namespace tessik::detail_ai_failover {

QCoro::Task<void> runStream(AiTextStream primary, AiTextStream fallback, AiPieceSink sink, AiCancelToken cancel) {
    auto passed = std::make_shared<bool>(false);
    AiPieceSink counting = [passed, sink](const QString& piece) {
        *passed = true;
        sink(piece);
    };
    std::exception_ptr failure;
    try {
        co_await primary(counting, cancel);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*passed || !fallback || (cancel && cancel->isCancelled()) || AiFailover::isFinal(failure)) {
        std::rethrow_exception(failure);
    }
    co_await fallback(sink, cancel);
}

}  // namespace tessik::detail_ai_failover

bool AiFailover::isFinal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AiProviderException& e) {
        if (e.isTimeout() || !e.statusCode()) return false;
        const int status = *e.statusCode();
        return status < 500 && status != 401 && status != 403 && status != 429;
    } catch (...) {
        return false;
    }
}

AiTextStream AiFailover::stream(AiTextStream primary, AiTextStream fallback) {
    return [primary = std::move(primary), fallback = std::move(fallback)](AiPieceSink sink, AiCancelToken cancel) {
        return tessik::detail_ai_failover::runStream(primary, fallback, std::move(sink), std::move(cancel));
    };
}
