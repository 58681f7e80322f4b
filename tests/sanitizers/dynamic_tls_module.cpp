// A library with a thread-local of its own, loaded with dlopen: its block for
// a thread is allocated on the thread's first use, from the heap.
extern "C" __attribute__((visibility("default"))) long* tessik_dynamic_tls_slot() {
    static thread_local long slot = 0;
    return &slot;
}
