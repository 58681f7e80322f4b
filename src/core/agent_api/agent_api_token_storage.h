#pragma once
// The Agent API's bearer token in the platform keychain. The settings file
// never holds one: an older file's token is moved into the keychain once.
#include "core/app_settings/app_settings.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

struct AgentApiTokenChoice {
    QString token;
    // The keychain could not be read or written: the token serves this run
    // only, nothing was written over what the keychain may hold, and a token
    // the settings file still holds must stay there.
    bool thisRunOnly = false;
};

class AgentApiTokenStorage {
public:
    static constexpr const char* kKey = "agent-api-token";

    // The stored token; nullopt when there is none or the keychain cannot
    // be read (the failure is logged).
    static QCoro::Task<std::optional<QString>> read();
    // A failure reaches the caller.
    static QCoro::Task<void> write(QString token);

    // The token the server runs with, put into `settings`: the keychain's,
    // else the settings' own (moved into the keychain), else a new one.
    static QCoro::Task<AgentApiTokenChoice> migrateOrGenerate(AppSettings& settings);
};
