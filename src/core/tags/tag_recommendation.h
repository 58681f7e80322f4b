#pragma once
// A tag proposed for a note by a recommendation provider, and the interface
// every provider implements (the rule-based one here, the AI one elsewhere).
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct TagRecommendation {
    QString tagId;
    std::optional<QString> suggestedName;
    double confidence = 0;
    QString source;
    QStringList reasons;
    // The evidence in structured form.
    Json metadata = Json::object();
    QDateTime createdAt;

    // "TagRecommendation(tagId: x, confidence: 0.60, source: rule, reasons: [..])"
    QString toString() const;
    // The metadata as "{key: value, key: value}".
    QString metadataText() const;
};

class TagRecommendationProvider {
public:
    virtual ~TagRecommendationProvider() = default;
    virtual QString providerId() const = 0;
    // Parameters by value: the task may outlive the caller's arguments.
    virtual QCoro::Task<QList<TagRecommendation>> suggest(QString content, QStringList existingTags, QString title) = 0;
};
