// Child process for the exit test: threads keep sealing and hashing while
// the main thread returns from main, as pool threads still do when the app
// quits. "keep" calls the crypto library's set-up from main as well (a second
// call must change nothing); "default" is a program whose main never does, as
// the app's does not (the library sees to it itself before main).
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/secure_bytes.h"

#include <QtCore/QByteArray>

#include <atomic>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (std::strcmp(argv[1], "keep") == 0) crypto_core::initForProcess();
    std::atomic<int> running{0};
    for (int i = 0; i < 4; ++i) {
        std::thread([&running] {
            const SecureBytes key = crypto_core::randKey();
            const QByteArray text(4096, 'x');
            running.fetch_add(1);
            for (;;) {
                const QByteArray sealed = crypto_core::encryptBytesWithDek(key, text);
                if (crypto_core::sha256(sealed).isEmpty()) std::abort();
                // Short-lived threads too: their per-thread state is freed on exit.
                std::thread([] { (void)crypto_core::randBytes(16); }).join();
            }
        }).detach();
    }
    while (running.load() < 4) std::this_thread::yield();
    return 0;
}
