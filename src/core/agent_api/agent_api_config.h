#pragma once
// What one run of the Agent API server listens with.
#include <QtCore/QString>

struct AgentApiConfig {
    static constexpr int kDefaultPort = 9721;

    int port = kDefaultPort;
    QString token;
    // Every IPv4 interface (over TLS only) instead of the loopback address.
    bool allowRemote = false;

    // 32 secure random bytes as 64 lower-case hexadecimal digits.
    static QString generateToken();
};
