#include "widgets/ai/inline/ai_suggestion_controller.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"

#include <QtCore/QVariantMap>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace detail_ai_suggestion_controller {

constexpr AiTranslateLanguage kLanguages[] = {AiTranslateLanguage::chinese, AiTranslateLanguage::english,
                                              AiTranslateLanguage::japanese, AiTranslateLanguage::korean,
                                              AiTranslateLanguage::french, AiTranslateLanguage::spanish};

QString cut(const QString& text, int chars) { return text.size() > chars ? text.left(chars) + QStringLiteral("...") : text; }

}  // namespace detail_ai_suggestion_controller

QColor aiInlineAccent(const QColor& paper) {
    return QVrelativeLuminance(paper) > 0.5 ? QColor(0x61, 0x6A, 0xC2) : QColor(0x8B, 0x92, 0xD6);
}

QString aiWritingActionLabel(AiWritingAction action) {
    switch (action) {
        case AiWritingAction::continueWriting: return bilingual(QStringLiteral("Continue Writing"), QStringLiteral("续写"));
        case AiWritingAction::rewrite: return bilingual(QStringLiteral("Rewrite"), QStringLiteral("改写"));
        case AiWritingAction::translate: return bilingual(QStringLiteral("Translate"), QStringLiteral("翻译"));
        case AiWritingAction::summarize: return bilingual(QStringLiteral("Summarize"), QStringLiteral("总结"));
        case AiWritingAction::explain: return bilingual(QStringLiteral("Explain"), QStringLiteral("解释"));
        case AiWritingAction::custom: break;
    }
    return bilingual(QStringLiteral("Ask AI…"), QStringLiteral("告诉 AI 怎么做…"));
}

AiSuggestionController::AiSuggestionController(AiWritingAction action, QPointF anchor, QColor ink, QColor surface,
                                               AiTextStreamPtr stream, Callbacks callbacks,
                                               std::optional<AiTranslateLanguage> currentLanguage,
                                               std::function<QList<RagSource>()> latestSources, QObject* parent)
    : QObject(parent), action_(action), anchor_(anchor), ink_(ink), surface_(surface),
      callbacks_(std::move(callbacks)), latestSources_(std::move(latestSources)), currentLang_(currentLanguage) {
    follow(std::move(stream), false);
}

AiSuggestionController::~AiSuggestionController() { unfollow(); }

void AiSuggestionController::unfollow() {
    if (followed_) followed_->unlisten(listenId_);
    followed_.reset();
    ++generation_;
}

void AiSuggestionController::follow(AiTextStreamPtr stream, bool followUp) {
    unfollow();
    if (!stream) return;
    followed_ = stream;
    const int generation = generation_;
    auto live = [this, generation] { return generation == generation_ && !dismissed_; };
    AiTextBroadcast::Listener l;
    l.onPiece = [this, live, followUp](const QString& piece) {
        if (!live()) return;
        (followUp ? followUpBuffer_ : result_) += piece;
        touch();
    };
    l.onError = [this, live, followUp](std::exception_ptr error) {
        if (!live()) return;
        (followUp ? followUpStreaming_ : streaming_) = false;
        hasError_ = true;
        errorMessage_ = failureMessage(error);
        touch();
    };
    l.onDone = [this, live, followUp] {
        if (!live()) return;
        if (followUp) {
            if (!followUpStreaming_) return;  // it failed before it ended
            followUpStreaming_ = false;
            if (!followUpBuffer_.isEmpty()) {
                conversation_ << AiMessage{QStringLiteral("assistant"), followUpBuffer_};
                result_ = followUpBuffer_;
            }
            touch();
            return;
        }
        const bool failed = !streaming_;
        streaming_ = false;
        if (latestSources_) {
            const QList<RagSource> latest = latestSources_();
            if (!latest.isEmpty()) sources_ = latest;
        }
        if (!failed && !result_.isEmpty() && callbacks_.onFollowUp) {
            followUpMode_ = true;
            if (conversation_.isEmpty()) conversation_ << AiMessage{QStringLiteral("assistant"), result_};
        }
        touch();
    };
    listenId_ = stream->listen(std::move(l));
}

void AiSuggestionController::updateStream(AiTextStreamPtr stream) {
    if (dismissed_) return;
    result_.clear();
    streaming_ = true;
    hasError_ = false;
    errorMessage_.clear();
    editing_ = false;
    conversation_.clear();
    followUpMode_ = false;
    followUpBuffer_.clear();
    followUpStreaming_ = false;
    follow(std::move(stream), false);
    touch();
}

void AiSuggestionController::updateFollowUpStream(AiTextStreamPtr stream) {
    if (dismissed_) return;
    followUpBuffer_.clear();
    followUpStreaming_ = true;
    hasError_ = false;
    errorMessage_.clear();
    follow(std::move(stream), true);
    touch();
}

void AiSuggestionController::removeSelf() {
    unfollow();
    dismissed_ = true;
    touch();
}

void AiSuggestionController::dismiss() {
    if (dismissed_) return;
    removeSelf();
}

QString AiSuggestionController::title() const {
    if (hasLanguagePicker()) return bilingual(QStringLiteral("Translate"), QStringLiteral("翻译"));
    if (showsConversation()) return bilingual(QStringLiteral("AI Conversation"), QStringLiteral("AI 对话"));
    return aiWritingActionLabel(action_);
}

QString AiSuggestionController::errorShown() const {
    return detail_ai_suggestion_controller::cut(errorMessage_, kErrorChars);
}

void AiSuggestionController::setEditText(const QString& text) {
    if (text == editText_) return;
    editText_ = text;
    touch();
}

bool AiSuggestionController::hasLanguagePicker() const {
    return action_ == AiWritingAction::translate && bool(callbacks_.onTranslateLanguageChanged);
}

QString AiSuggestionController::currentLanguageLabel() const {
    return currentLang_ ? aiTranslateLanguageInfo(*currentLang_).label : QStringLiteral("?");
}

int AiSuggestionController::currentLanguageIndex() const {
    if (!currentLang_) return -1;
    const auto& all = detail_ai_suggestion_controller::kLanguages;
    return int(std::find(std::begin(all), std::end(all), *currentLang_) - std::begin(all));
}

QVariantList AiSuggestionController::languages() const {
    QVariantList out;
    for (AiTranslateLanguage l : detail_ai_suggestion_controller::kLanguages) {
        const auto info = aiTranslateLanguageInfo(l);
        out << QVariantMap{{QStringLiteral("label"), info.label}, {QStringLiteral("englishName"), info.englishName}};
    }
    return out;
}

QVariantList AiSuggestionController::conversationForView() const {
    QVariantList out;
    for (const AiMessage& m : conversation_) {
        const bool user = m.role == u"user";
        out << QVariantMap{{QStringLiteral("user"), user},
                           {QStringLiteral("header"), user ? bilingual(QStringLiteral("You"), QStringLiteral("你"))
                                                           : QStringLiteral("AI")},
                           {QStringLiteral("content"), m.content}};
    }
    return out;
}

QStringList AiSuggestionController::sourceTitles() const {
    QStringList out;
    for (const RagSource& s : sources_) out << detail_ai_suggestion_controller::cut(s.title, kSourceTitleChars);
    return out;
}

QColor AiSuggestionController::accentColor() const { return aiInlineAccent(surface_); }

QPointF AiSuggestionController::placement(double width, double height, double topInset, double bottomInset,
                                           QPointF origin) const {
    double x = anchor_.x() - origin.x();
    const double y = anchor_.y() - origin.y();
    if (x + kWidth + kMargin > width) x = width - kWidth - kMargin;
    if (x < kMargin) x = kMargin;
    const double upper = topInset + kMargin;
    const double lower = height - bottomInset - kMargin;
    double top = y + kMargin;
    if (top + kMaxHeight > lower) {
        top = y - kMargin - kMaxHeight;
        if (top < upper) top = upper;
    }
    // A window smaller than the panel keeps it at the top-left margin.
    const double left = std::clamp(x + drag_.x(), kMargin, std::max(kMargin, width - kWidth - kMargin));
    top = std::clamp(top + drag_.y(), upper, std::max(upper, lower - 60));
    return {left, top};
}

void AiSuggestionController::apply() {
    if (dismissed_ || !canAct()) return;
    removeSelf();
    if (callbacks_.onApply) callbacks_.onApply();
}

void AiSuggestionController::applyEdit() {
    if (dismissed_ || !editing_) return;
    const QString text = editText_;
    removeSelf();
    if (callbacks_.onApplyText) callbacks_.onApplyText(text);
}

void AiSuggestionController::reject() {
    if (dismissed_) return;
    removeSelf();
    if (callbacks_.onDismiss) callbacks_.onDismiss();
}

void AiSuggestionController::close() { reject(); }

void AiSuggestionController::retry() {
    if (dismissed_ || busy()) return;
    if (callbacks_.onRetry) callbacks_.onRetry();
}

void AiSuggestionController::copy() {
    if (!canAct() || editing_) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(result_);
}

void AiSuggestionController::startEdit() {
    if (dismissed_ || !canAct() || editing_) return;
    editing_ = true;
    editText_ = result_;
    touch();
}

void AiSuggestionController::toggleLanguagePicker() {
    if (dismissed_ || !hasLanguagePicker()) return;
    langPickerOpen_ = !langPickerOpen_;
    touch();
}

void AiSuggestionController::chooseLanguage(int index) {
    const auto& all = detail_ai_suggestion_controller::kLanguages;
    if (dismissed_ || index < 0 || index >= int(std::size(all))) return;
    const AiTranslateLanguage chosen = all[index];
    langPickerOpen_ = false;
    if (currentLang_ == chosen) {
        touch();
        return;
    }
    currentLang_ = chosen;
    touch();
    if (callbacks_.onTranslateLanguageChanged) callbacks_.onTranslateLanguageChanged(chosen);
}

bool AiSuggestionController::sendFollowUp(const QString& text) {
    const QString question = text.trimmed();
    if (dismissed_ || question.isEmpty() || !callbacks_.onFollowUp || !followUpMode_ || busy()) return false;
    conversation_ << AiMessage{QStringLiteral("user"), question};
    followUpBuffer_.clear();
    followUpStreaming_ = true;
    editing_ = false;
    touch();
    callbacks_.onFollowUp(question, conversation_);
    return true;
}

void AiSuggestionController::dragBy(double dx, double dy) {
    drag_ += QPointF(dx, dy);
    touch();
}

bool AiSuggestionController::chinese() const { return bilingual(QStringLiteral("en"), QStringLiteral("zh")) == u"zh"; }
