#pragma once
// The app's one AI service. Only the question the editor asks of it lives
// here so far: whether a provider is configured (none until AI is set up).
#include <memory>

class AiProvider {
public:
    virtual ~AiProvider() = default;
};

class AiService {
public:
    static AiService& instance();
    // The main provider; null while AI is off or not configured.
    AiProvider* provider() const { return provider_.get(); }
    void setProvider(std::unique_ptr<AiProvider> provider) { provider_ = std::move(provider); }

private:
    std::unique_ptr<AiProvider> provider_;
};
