#pragma once
// The AI writing service. The settings save reads its translation target;
// the AI subsystem fills the rest.
#include <QtCore/QString>

#include <optional>

// What an AI writing run does with the text at the caret or the selection.
enum class AiWritingAction { continueWriting, rewrite, summarize, translate, explain, custom };

class AiWritingService {
public:
    static AiWritingService& instance();

    // Language code of the current translation target; none until the user
    // picked one.
    std::optional<QString> currentTranslationTarget() const { return target_; }
    void setTranslationTarget(std::optional<QString> languageCode) { target_ = std::move(languageCode); }

private:
    std::optional<QString> target_;
};
