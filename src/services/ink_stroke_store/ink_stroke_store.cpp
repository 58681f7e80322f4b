#include "services/ink_stroke_store/ink_stroke_store.h"

#include <atomic>

namespace tessik::detail_ink_stroke_store {
std::atomic<InkStrokeStore*> g_override{nullptr};
}

InkStrokeStore& InkStrokeStore::instance() {
    if (InkStrokeStore* s = tessik::detail_ink_stroke_store::g_override.load()) return *s;
    static InkStrokeStore store;
    return store;
}

void InkStrokeStore::setInstanceForTests(InkStrokeStore* store) {
    tessik::detail_ink_stroke_store::g_override.store(store);
}

QCoro::Task<void> InkStrokeStore::flushAll() { co_return; }
