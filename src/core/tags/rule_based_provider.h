#pragma once
// Tag recommendations from fixed keyword and structure tables, the vault's own
// tag library, the tag hierarchy and the co-occurrence statistics. No network,
// no input or output.
#include "core/tags/tag_recommendation.h"

#include <QtCore/QRegularExpression>

class TagServiceV2;

class RuleBasedProvider : public TagRecommendationProvider {
public:
    explicit RuleBasedProvider(TagServiceV2& store) : store_(store) {}

    QString providerId() const override { return QStringLiteral("rule"); }
    QCoro::Task<QList<TagRecommendation>> suggest(QString content, QStringList existingTags, QString title) override;

    // The synchronous body of `suggest`.
    QList<TagRecommendation> recommend(const QString& content, const QStringList& existingTags,
                                       const QString& title) const;

    // Whether `word` occurs in `text`: as a substring for CJK words, else as a
    // whole ASCII word, case-insensitive, with the word matched literally.
    static bool matchesWord(const QString& text, const QString& word);

private:
    QList<TagRecommendation> matchKeywords(const QString& text, const QStringList& existing) const;
    QList<TagRecommendation> matchTagLibrary(const QString& text, const QStringList& existing) const;
    QList<TagRecommendation> matchHierarchy(const QStringList& existing) const;
    QList<TagRecommendation> matchStructure(const QString& content, const QStringList& existing) const;
    QList<TagRecommendation> matchDataCoOccurrence(const QStringList& existing) const;
    QList<TagRecommendation> matchStaticCoOccurrence(const QStringList& existing) const;

    TagServiceV2& store_;
};
