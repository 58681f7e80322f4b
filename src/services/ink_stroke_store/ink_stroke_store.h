#pragma once
// The store of ink blobs (debounced, encrypted attachments of their notes).
// Only what the shell's flushes call exists yet; the ink subsystem fills it.
#include <QCoro/QCoroTask>

class InkStrokeStore {
public:
    static InkStrokeStore& instance();
    // Tests put another store in place; null restores the process one.
    static void setInstanceForTests(InkStrokeStore* store);
    // Ink is read and written only while a vault repository is open.
    static bool isInkIoAvailable();

    virtual ~InkStrokeStore() = default;
    // Writes every blob still waiting for its debounce. Nothing waits while
    // no ink is drawn.
    virtual QCoro::Task<void> flushAll();
};
