#include "services/ink_stroke_store/ink_stroke_store.h"

#include "services/file_service/file_service.h"
#include "utils/instance_slot.h"

InkStrokeStore& InkStrokeStore::instance() {
    if (InkStrokeStore* s = InstanceOverride<InkStrokeStore>::current()) return *s;
    static InkStrokeStore store;
    return store;
}

void InkStrokeStore::setInstanceForTests(InkStrokeStore* store) {
    InstanceOverride<InkStrokeStore>::exchange(store);
}

QCoro::Task<void> InkStrokeStore::flushAll() { co_return; }

bool InkStrokeStore::isInkIoAvailable() { return FileService::instance().hasRepo(); }
