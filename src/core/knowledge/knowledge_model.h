#pragma once
// What one organizer scan proposes and the review edits in place: the four
// kinds of suggestion, the proposed tag hierarchy and the scan's report.
// Memory only; nothing here is stored. In a namespace of its own: the tag
// store has a per-note TagSuggestion of its own.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace knowledge {

enum class SuggestionStatus { pending, accepted, modified, rejected };

inline bool isTaken(SuggestionStatus s) { return s == SuggestionStatus::accepted || s == SuggestionStatus::modified; }

struct KnowledgeSuggestion {
    QString id;  // a fresh UUID
    QString reason;
    double confidence = 0;
    SuggestionStatus status = SuggestionStatus::pending;

    static QString freshId();
};

enum class TagSuggestionType { addTag, createTag };

struct TagSuggestion : KnowledgeSuggestion {
    TagSuggestionType type = TagSuggestionType::addTag;
    QString noteId;
    QString tagName;
    // Informative only: the applicator resolves the tag by its name.
    std::optional<QString> tagId;
};

enum class TitleIssueType { defaultTitle, dateOnly, lowInfo, importResidue };

struct TitleSuggestion : KnowledgeSuggestion {
    QString noteId;
    QString currentTitle;  // as stored, not trimmed
    QString suggestedTitle;
    TitleIssueType issueType = TitleIssueType::lowInfo;
};

struct WikiLinkSuggestion : KnowledgeSuggestion {
    QString sourceNoteId;
    QString targetNoteId;
    QString targetNoteTitle;
    std::optional<QString> anchor;  // none only for an empty target title
};

struct TagStyleSuggestion : KnowledgeSuggestion {
    QString tagId;
    QString tagName;
    QString archetype;
};

struct TaxonomyNode {
    QString name;
    std::optional<QString> parent;
    QList<int> noteIndices;  // 1-based positions in the scan's note list
    bool existing = false;
    bool accepted = true;
};

struct TaxonomyProposal {
    QList<TaxonomyNode> nodes;
    QHash<int, QString> noteIdByIndex;

    // Exact comparison of names.
    QList<int> childrenOf(const QString& name) const;
    QList<int> roots() const;
    QList<int> acceptedRoots() const;
};

struct KnowledgeReport {
    QList<TagSuggestion> tagSuggestions;
    QList<TitleSuggestion> titleSuggestions;
    QList<WikiLinkSuggestion> wikiLinkSuggestions;
    QList<TagStyleSuggestion> tagStyleSuggestions;
    std::optional<TaxonomyProposal> taxonomy;
    bool taxonomyFailed = false;
    QStringList skippedNoteIds;
    int analyzedCount = 0;
    int totalNotes = 0;
    int incompleteCount = 0;
    bool isIncremental = false;

    // The taxonomy is not counted.
    int totalSuggestions() const {
        return int(tagSuggestions.size() + titleSuggestions.size() + wikiLinkSuggestions.size() +
                   tagStyleSuggestions.size());
    }
};

}  // namespace knowledge
