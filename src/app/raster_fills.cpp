#include "app/raster_fills.h"

#include <QtCore/QThreadPool>

#include <atomic>

#include <dlfcn.h>

namespace raster_fills {

namespace {

std::atomic<const QThread*> held{nullptr};

using Contains = bool (*)(const QThreadPool*, const QThread*);

// Qt's own, found past the program's.
Contains poolsOwn() {
    static const auto own = reinterpret_cast<Contains>(dlsym(RTLD_NEXT, "_ZNK11QThreadPool8containsEPK7QThread"));
    return own;
}

}  // namespace

void fillInPlaceOn(const QThread* thread) { held.store(thread, std::memory_order_release); }

void release() { held.store(nullptr, std::memory_order_release); }

bool poolContains(const QThreadPool* pool, const QThread* thread) {
    if (thread && thread == held.load(std::memory_order_acquire)) return true;
    const Contains own = poolsOwn();
    return own && own(pool, thread);
}

}  // namespace raster_fills
