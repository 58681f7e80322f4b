#include "core/ai/ai_provider.h"

void AiCancel::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    // A hook may drop the token's last other owner or add hooks: run a copy.
    const auto hooks = std::exchange(hooks_, {});
    for (const auto& [id, hook] : hooks) hook();
}

int AiCancel::onCancel(std::function<void()> hook) {
    const int id = ++nextId_;
    if (cancelled_) {
        hook();
        return id;
    }
    hooks_.append({id, std::move(hook)});
    return id;
}

void AiCancel::removeHook(int id) {
    hooks_.removeIf([id](const auto& entry) { return entry.first == id; });
}
