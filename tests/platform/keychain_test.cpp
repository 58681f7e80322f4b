#include "platform/keychain.h"

#include <QtCore/QTemporaryFile>

#include <gtest/gtest.h>

namespace {

TEST(KeychainStartUpProbe, FirstReadTakesItsAnswerAndAKeychainSetMeanwhileWins) {
    // A bus address that names a file but no bus: the probe goes through
    // QtKeychain on its thread and is answered at once, and no desktop
    // keyring of the machine running the tests is touched.
    QTemporaryFile notABus;
    ASSERT_TRUE(notABus.open());
    ASSERT_FALSE(Keychain::sessionBusAbsent("unix:path=" + notABus.fileName().toUtf8()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + notABus.fileName().toUtf8());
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

TEST(KeychainStartUpProbe, AnAbsentSessionBusAnswersNoAtOnce) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/keychain-test-bus");
    Keychain::installDefault();
    EXPECT_FALSE(Keychain::instance().persistent());
    EXPECT_FALSE(SecretServiceKeychain::probe(QStringLiteral("Tessik Notes")));
    Keychain::setInstance(nullptr);
}

TEST(KeychainStartUpProbe, OnlySocketFilesThatDoNotExistMakeTheBusAbsent) {
    QTemporaryFile existing;
    ASSERT_TRUE(existing.open());
    const QByteArray file = existing.fileName().toUtf8();
    const struct {
        QByteArray address;
        bool absent;
    } cases[] = {
        {"unix:path=/nonexistent/bus", true},
        {"unix:path=/dev/null/bus", true},
        {"unix:path=/nonexistent/a;unix:path=/nonexistent/b", true},
        {"unix:path=/nonexistent/with%20space,guid=0123", true},
        {"", false},
        {";", false},
        {"unix:path=" + file, false},
        {"unix:path=" + QByteArray(file).replace('/', "%2f"), false},
        {"unix:path=/nonexistent/a;unix:path=" + file, false},
        {"unix:abstract=/tmp/dbus-abc", false},
        {"unix:path=/nonexistent/a;unix:abstract=/tmp/dbus-abc", false},
        {"unix:runtime=yes", false},
        {"unix:tmpdir=/tmp", false},
        {"unix:guid=0123", false},
        {"tcp:host=localhost,port=1234", false},
        {"autolaunch:", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Keychain::sessionBusAbsent(c.address), c.absent) << c.address.constData();
}

}  // namespace
