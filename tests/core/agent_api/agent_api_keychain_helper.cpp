// The Agent API's token storage against the desktop's Secret Service, one
// start per run: prints the token the server would use and whether it serves
// this run only.
//
//   agent_api_keychain_helper [settings-file-token]
//   agent_api_keychain_helper --probe SECONDS
// The second form lets the start-up probe choose the keychain and prints
// whether it is persistent at the first read; then waits up to SECONDS for a
// Secret Service that answers late and prints whether that was told, and
// writes, reads back and removes an entry through the keychain: prints
// "<persistent> <read> <after removal>".
#include "core/agent_api/agent_api_token_storage.h"
#include "platform/keychain.h"
#include "utils/coro.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--probe") {
        bool told = false;
        Keychain::whenAnsweredLate([&told] { told = true; });
        Keychain::installDefault();
        Keychain& keychain = Keychain::instance();
        const bool atFirst = keychain.persistent();
        std::printf("%d\n", atFirst ? 1 : 0);
        std::fflush(stdout);
        QElapsedTimer waited;
        waited.start();
        const qint64 bound = argc > 2 ? QByteArray(argv[2]).toLongLong() * 1000 : 0;
        // A late answer is told through the event loop, after it is kept.
        const auto settled = [&] { return keychain.persistent() && (atFirst || told); };
        while (!settled() && waited.elapsed() < bound) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        std::printf("%d\n", told ? 1 : 0);
        const QString key = QStringLiteral("probe-check");
        coro::waitFor(keychain.write(key, QStringLiteral("written")));
        const std::optional<QString> back = coro::waitFor(keychain.read(key));
        coro::waitFor(keychain.remove(key));
        const std::optional<QString> gone = coro::waitFor(keychain.read(key));
        std::printf("%d %s %s\n", keychain.persistent() ? 1 : 0, qPrintable(back.value_or(QStringLiteral("-"))),
                    gone ? "kept" : "removed");
        return 0;
    }
    Keychain::setInstance(std::make_unique<SecretServiceKeychain>(QStringLiteral("Tessik Notes")));
    AppSettings settings;
    if (argc > 1) settings.aiAgentApiToken = QString::fromLocal8Bit(argv[1]);
    const AgentApiTokenChoice choice = coro::waitFor(AgentApiTokenStorage::migrateOrGenerate(settings));
    std::printf("%s %d\n", qPrintable(choice.token), choice.thisRunOnly ? 1 : 0);
    return 0;
}
