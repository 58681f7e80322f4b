#pragma once
// The real providers with time limits no loaded machine reaches, for tests
// that run them against the local model server and are not about a limit.
// The server answers at once, but the limits run on the real clock (5 s for
// a stream's status and headers and for a model list): a test held off the
// processor that long saw its answer end as a time-out with no text, and
// failed as if something else were wrong. The providers' own time-out tests
// keep short limits of their own.
#include "core/ai/ai_service.h"
#include "core/ai/providers/provider_http.h"

#include <memory>

AiTimeouts patientAiTimeouts();

// What AiService::createProvider makes for `config`, with patient limits; a
// factory for AiService::setProviderFactory.
std::shared_ptr<AiProvider> patientProvider(const AiConfig& config);

// For providers a test makes itself.
template <typename... Providers>
void givePatientLimits(Providers&... providers) {
    (providers.setTimeouts(patientAiTimeouts()), ...);
}

// The shared service makes patient providers while this lives, and its own
// again after.
class ScopedPatientAiProviders {
public:
    ScopedPatientAiProviders() { AiService::instance().setProviderFactory(&patientProvider); }
    ~ScopedPatientAiProviders() { AiService::instance().setProviderFactory({}); }
    ScopedPatientAiProviders(const ScopedPatientAiProviders&) = delete;
    ScopedPatientAiProviders& operator=(const ScopedPatientAiProviders&) = delete;
};
