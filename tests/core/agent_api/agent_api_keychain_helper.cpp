// The Agent API's token storage against the desktop's Secret Service, one
// start per run: prints the token the server would use and whether it serves
// this run only.
//
//   agent_api_keychain_helper [settings-file-token]
#include "core/agent_api/agent_api_token_storage.h"
#include "platform/keychain.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Keychain::setInstance(std::make_unique<SecretServiceKeychain>(QStringLiteral("Tessik Notes")));
    AppSettings settings;
    if (argc > 1) settings.aiAgentApiToken = QString::fromLocal8Bit(argv[1]);
    const AgentApiTokenChoice choice = coro::waitFor(AgentApiTokenStorage::migrateOrGenerate(settings));
    std::printf("%s %d\n", qPrintable(choice.token), choice.thisRunOnly ? 1 : 0);
    return 0;
}
