#pragma once
// The Agent API's bearer token in the platform keychain. The settings file
// never holds one: an older file's token is moved into the keychain once.
// Where no keychain keeps secrets past the process (no Secret Service
// answered at start), the token is kept in a file only the user can read in
// the app's support folder instead, so that the clients configured with it
// still work after a restart.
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
    // The file's name in the support folder.
    static constexpr const char* kFileName = "agent_api_token";

    // True when the token is kept in the file: the keychain keeps nothing
    // past this process.
    static bool keptInFile();
    static QString filePath();

    // The stored token; nullopt when there is none or it cannot be read
    // (the failure is logged).
    static QCoro::Task<std::optional<QString>> read();
    // A failure reaches the caller.
    static QCoro::Task<void> write(QString token);

    // The token the server runs with, put into `settings`: the keychain's
    // (or the file's where it keeps it), else the settings' own (moved into
    // the keychain or the file), else a new one. A file left from a run
    // without a keychain is moved into one that has come since.
    static QCoro::Task<AgentApiTokenChoice> migrateOrGenerate(AppSettings& settings);
};
