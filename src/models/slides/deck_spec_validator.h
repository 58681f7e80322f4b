#pragma once
// The rules a deck from outside must keep before it is stored: at least one
// and at most 200 slides, known layouts, a headline per slide, at most five
// short bullets, speaker notes on content slides and media names that stay
// inside the note.
#include "models/slides/deck_spec.h"

#include <QtCore/QList>
#include <QtCore/QString>

struct DeckValidationError {
    QString path;  // "slides[2].bullets[0]"
    QString message;

    QString toString() const { return path + QStringLiteral(": ") + message; }
    bool operator==(const DeckValidationError&) const = default;
};

struct DeckValidationResult {
    QList<DeckValidationError> errors;

    bool isValid() const { return errors.isEmpty(); }
    // Every finding as "path: message", joined by "; ".
    QString summary() const;
};

class DeckSpecValidator {
public:
    static constexpr int kMaxSlides = 200;
    static constexpr int kMaxBullets = 5;
    static constexpr int kMaxBulletChars = 80;

    // Collects every finding in slide order; never stops early.
    static DeckValidationResult validate(const DeckSpec& deck);
};
