#pragma once
// Looks over the vault's notes with the language model and proposes tags, a
// tag hierarchy, titles, wiki links and tag styles. Holds no state of its
// own: it reads notes through the vault and asks the model one request at a
// time; nothing is written.
#include "core/knowledge/knowledge_model.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class AiService;
class EncryptedRepo;
class NoteEntry;
class TagServiceV2;

namespace knowledge {

// One readable note of a scan.
struct NoteContent {
    QString id;
    QString title;  // as stored
    QString text;   // not trimmed
};

}  // namespace knowledge

class KnowledgeSuggestionEngine {
public:
    using Notes = QList<std::shared_ptr<NoteEntry>>;
    using Progress = std::function<void(int step, int total)>;
    using RepoSource = std::function<std::shared_ptr<EncryptedRepo>()>;

    struct Services {
        AiService* ai = nullptr;
        RepoSource repo;
        TagServiceV2* tags = nullptr;
    };
    // The shared AI service, tag store and open vault.
    KnowledgeSuggestionEngine();
    explicit KnowledgeSuggestionEngine(Services services);

    QCoro::Task<knowledge::KnowledgeReport> analyzeForOrganizer(Notes notes, Progress onProgress, QString granularity,
                                                                bool allMode);
    QCoro::Task<knowledge::KnowledgeReport> analyzeForBatch(Notes notes, Progress onProgress);
    QCoro::Task<knowledge::KnowledgeReport> analyzeIncremental(Notes notes, Progress onProgress);

    static bool isWeakTitle(const QString& title);
    static knowledge::TitleIssueType classifyTitleIssue(const QString& title);
    static bool isIncomplete(const NoteEntry& note);
    static int countIncompleteNotes(const Notes& notes);
    // Throws for a "doc", "content" or text field of the wrong kind.
    static QString extractTextContent(const Json& primary);
    static std::optional<QString> findBestAnchor(const QString& text, const QString& title);
    static std::optional<QString> guessArchetype(const QString& tagName);

    // The analyses, each over notes already read.
    QCoro::Task<QList<knowledge::TitleSuggestion>> analyzeTitles(QList<knowledge::NoteContent> notes, bool allMode);
    QCoro::Task<QList<knowledge::WikiLinkSuggestion>> analyzeWikiLinks(QList<knowledge::NoteContent> notes);
    QCoro::Task<std::optional<knowledge::TaxonomyProposal>> analyzeTagTaxonomy(QList<knowledge::NoteContent> notes,
                                                                               QString granularity);
    QList<knowledge::TagStyleSuggestion> analyzeTagStyles() const;
    QCoro::Task<QList<knowledge::TagSuggestion>> analyzeTagsIncremental(QList<knowledge::NoteContent> notes);

private:
    struct ReadNotes {
        QList<knowledge::NoteContent> readable;
        QStringList skipped;
    };
    QCoro::Task<ReadNotes> readNotes(Notes notes, bool requireText, QString failurePrefix);
    QCoro::Task<QString> ask(QString system, QString user, double temperature, int maxTokens);
    bool modelAvailable() const;

    Services services_;
};
