#pragma once
// Proposes a few decorations that suit a note. With an AI provider the model
// chooses from a fixed catalogue within 8 seconds; without one, or when the
// model fails, is late or makes ids up, every sticker of the registry is
// scored by the note's kind and keywords, with a little randomness.
#include "core/decoration/sticker_pack_registry.h"
#include "models/note_kind.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>

struct DecorationSuggestion {
    QString resourceId;
    QString reason;
    StickerSpec entry;
    Json toJson() const { return Json{{"resourceId", json::toStd(resourceId)}, {"reason", json::toStd(reason)}}; }
};

// Whether the model may read the note's text. A note behind its own password
// is read by the model only when the user opened it and asked.
enum class NoteTextSharing { allowed, keywordsOnly };

class DecorationSuggester {
public:
    static constexpr std::chrono::milliseconds kModelLimit{8000};

    static DecorationSuggester& instance();
    DecorationSuggester();

    // At most `count` (clamped to 1..10) suggestions; never throws.
    QCoro::Task<QList<DecorationSuggestion>> suggest(std::optional<QString> languageCode, int count, QString plainText,
                                                     NoteKind kind, QString title,
                                                     NoteTextSharing sharing = NoteTextSharing::allowed);

    static QList<DecorationSuggestion> parseLlmResponse(const QString& text, int n);
    static QString sanitizeReason(const QString& text);
    static std::map<StickerCategory, int> softKindMatch(NoteKind kind);
    static QString systemPrompt();
    static QString buildUserPrompt(const QString& title, const QString& text, int n,
                                   const std::optional<QString>& languageCode);
    // The local scoring over `packs()`.
    QList<DecorationSuggestion> fallbackSuggest(int n, const QString& text, NoteKind kind);

    // Tests: the limit's timers, a fixed seed, and the packs scored (the
    // registry's by default; the panel adds the live library).
    void setTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    void seed(unsigned value) { random_.seed(value); }
    void setPacks(std::function<QList<StickerPack>()> packs) { packs_ = std::move(packs); }

private:
    QCoro::Task<QList<DecorationSuggestion>> llmSuggest(int n, QString text, QString title,
                                                        std::optional<QString> languageCode);

    std::mt19937 random_;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::function<QList<StickerPack>()> packs_;
};
