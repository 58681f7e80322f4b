#include "models/slides/deck_spec_validator.h"

#include <QtCore/QRegularExpression>

QString DeckValidationResult::summary() const {
    QStringList parts;
    for (const DeckValidationError& e : errors) parts << e.toString();
    return parts.join(QStringLiteral("; "));
}

DeckValidationResult DeckSpecValidator::validate(const DeckSpec& deck) {
    // A resource id names a file in the note's folder: nothing that could
    // climb out of it or hide a line break.
    static const QRegularExpression resourceId(QStringLiteral("\\A[A-Za-z0-9_\\-.]{1,128}\\z"));
    DeckValidationResult r;
    auto add = [&r](QString path, QString message) { r.errors.append(DeckValidationError{std::move(path), std::move(message)}); };
    if (deck.slides.isEmpty()) add(QStringLiteral("slides"), QStringLiteral("deck must contain at least one slide"));
    if (deck.slides.size() > kMaxSlides) {
        add(QStringLiteral("slides"), QStringLiteral("too many slides (%1 > %2)").arg(deck.slides.size()).arg(kMaxSlides));
    }
    for (qsizetype i = 0; i < deck.slides.size(); ++i) {
        const DeckSlide& s = deck.slides[i];
        const QString at = QStringLiteral("slides[%1]").arg(i);
        if (!deck_layouts::all().contains(s.layout)) {
            add(at + QStringLiteral(".layout"), QStringLiteral("unknown layout \"%1\"").arg(s.layout));
        }
        if (s.title.trimmed().isEmpty()) add(at + QStringLiteral(".title"), QStringLiteral("title is required (single-claim headline)"));
        if (s.bullets.size() > kMaxBullets) {
            add(at + QStringLiteral(".bullets"),
                QStringLiteral("too many bullets (%1 > %2) — split the slide").arg(s.bullets.size()).arg(kMaxBullets));
        }
        for (qsizetype j = 0; j < s.bullets.size(); ++j) {
            if (s.bullets[j].text.size() > kMaxBulletChars) {
                add(at + QStringLiteral(".bullets[%1]").arg(j),
                    QStringLiteral("bullet too long (> 80 chars) — move detail to speaker notes"));
            }
        }
        if (deck_layouts::isContent(s.layout) && s.speakerNotes.trimmed().isEmpty()) {
            add(at + QStringLiteral(".speaker_notes"), QStringLiteral("speaker_notes is required for content layouts"));
        }
        if (s.media && !resourceId.match(s.media->resourceId).hasMatch()) {
            add(at + QStringLiteral(".media.resource_id"),
                QStringLiteral("invalid resource id (must match ^[A-Za-z0-9_-.]{1,128}$)"));
        }
    }
    return r;
}
