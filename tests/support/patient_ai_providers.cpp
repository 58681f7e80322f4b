#include "support/patient_ai_providers.h"

#include "core/ai/providers/anthropic_provider.h"
#include "core/ai/providers/ollama_provider.h"
#include "core/ai/providers/openai_compatible_provider.h"

#include <chrono>

AiTimeouts patientAiTimeouts() {
    const std::chrono::milliseconds patient = std::chrono::minutes(30);
    return AiTimeouts{patient, patient, patient, patient, patient};
}

std::shared_ptr<AiProvider> patientProvider(const AiConfig& config) {
    std::shared_ptr<AiProvider> p = AiService::createProvider(config);
    if (auto* a = dynamic_cast<AnthropicProvider*>(p.get())) givePatientLimits(*a);
    if (auto* o = dynamic_cast<OllamaProvider*>(p.get())) givePatientLimits(*o);
    if (auto* o = dynamic_cast<OpenAiCompatibleProvider*>(p.get())) givePatientLimits(*o);
    return p;
}
