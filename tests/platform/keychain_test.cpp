#include "platform/keychain.h"

#include <gtest/gtest.h>

namespace {

TEST(KeychainStartUpProbe, FirstReadTakesItsAnswerAndAKeychainSetMeanwhileWins) {
    // No session bus: the probe is answered at once, and no desktop keyring
    // of the machine running the tests is touched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/keychain-test-bus");
    const QString service = QStringLiteral("Tessik Notes");

    Keychain::installDefault();
    const bool persistent = Keychain::instance().persistent();
    EXPECT_EQ(persistent, SecretServiceKeychain::probe(service));

    // A keychain set while the probe runs is kept after the probe answers:
    // the next probe queues behind it on the same thread, so once that has
    // answered, the first one has too.
    Keychain::installDefault();
    auto replacement = std::make_unique<MemoryKeychain>();
    Keychain* const set = replacement.get();
    Keychain::setInstance(std::move(replacement));
    SecretServiceKeychain::probe(service);
    EXPECT_EQ(&Keychain::instance(), set);

    Keychain::setInstance(nullptr);
}

}  // namespace
