#include "core/agent_api/agent_api_config.h"

#include "foundation/crypto/crypto_core.h"

QString AgentApiConfig::generateToken() {
    return QString::fromLatin1(crypto_core::randBytes(32).toHex());
}
