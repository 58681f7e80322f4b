#include "core/agent_api/agent_api_token_storage.h"

#include "core/agent_api/agent_api_config.h"
#include "core/agent_api/agent_api_log.h"
#include "platform/keychain.h"

namespace tessik::detail_agent_api_token_storage {

QString keyName() { return QString::fromLatin1(AgentApiTokenStorage::kKey); }

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

struct Stored {
    std::optional<QString> value;
    bool readFailed = false;
};

QCoro::Task<Stored> readStored() {
    Stored out;
    try {
        out.value = co_await Keychain::instance().read(keyName());
    } catch (const std::exception& e) {
        qCDebug(lcAgentApi).noquote() << "[AgentApiTokenStorage] read failed: " + describe(e);
        out.readFailed = true;
    }
    co_return out;
}

}  // namespace tessik::detail_agent_api_token_storage

QCoro::Task<std::optional<QString>> AgentApiTokenStorage::read() {
    const tessik::detail_agent_api_token_storage::Stored stored =
        co_await tessik::detail_agent_api_token_storage::readStored();
    co_return stored.value;
}

QCoro::Task<void> AgentApiTokenStorage::write(QString token) {
    co_await Keychain::instance().write(tessik::detail_agent_api_token_storage::keyName(), token);
}

QCoro::Task<AgentApiTokenChoice> AgentApiTokenStorage::migrateOrGenerate(AppSettings& settings) {
    namespace d = tessik::detail_agent_api_token_storage;
    const d::Stored stored = co_await d::readStored();
    AgentApiTokenChoice choice;
    if (stored.value && !stored.value->isEmpty()) {
        settings.aiAgentApiToken = *stored.value;
        choice.token = *stored.value;
        co_return choice;
    }
    if (stored.readFailed) {
        // A keychain that cannot be read may still hold the token every
        // client is configured with: writing over it would lock them all out.
        choice.thisRunOnly = true;
        choice.token = settings.aiAgentApiToken.isEmpty() ? AgentApiConfig::generateToken() : settings.aiAgentApiToken;
        settings.aiAgentApiToken = choice.token;
        co_return choice;
    }
    if (!settings.aiAgentApiToken.isEmpty()) {
        choice.token = settings.aiAgentApiToken;
        try {
            co_await write(choice.token);
        } catch (const std::exception& e) {
            qCDebug(lcAgentApi).noquote() << "[AgentApiTokenStorage] migrate write failed: " + d::describe(e);
            // The settings file still holds it: keep the file as it is.
            choice.thisRunOnly = true;
        }
        co_return choice;
    }
    choice.token = AgentApiConfig::generateToken();
    try {
        co_await write(choice.token);
    } catch (const std::exception& e) {
        qCDebug(lcAgentApi).noquote() << "[AgentApiTokenStorage] generate write failed: " + d::describe(e);
        choice.thisRunOnly = true;
    }
    settings.aiAgentApiToken = choice.token;
    co_return choice;
}
