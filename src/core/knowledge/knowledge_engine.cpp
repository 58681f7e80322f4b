#include "core/knowledge/knowledge_engine.h"

#include "core/ai/ai_service.h"
#include "core/ai/writing/ai_writing_service.h"
#include "core/knowledge/knowledge_prompts.h"
#include "core/knowledge/knowledge_reply.h"
#include "core/tags/tag_service.h"
#include "core/tags/tag_style.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <algorithm>
#include <cmath>

using knowledge::KnowledgeReport;
using knowledge::NoteContent;

namespace tessik::detail_knowledge_engine {

QRegularExpression ci(const char* pattern) {
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption |
                                                               QRegularExpression::UseUnicodePropertiesOption);
}

const QList<QRegularExpression>& weakTitlePatterns() {
    static const QList<QRegularExpression> patterns{
        ci(R"(^(Untitled|新建笔记|无标题|笔记|notes?|test|draft|temp|tmp|memo|备忘|草稿|临时)(\s*\d*)?$)"),
        QRegularExpression(QStringLiteral(R"(^\d{4}[-/]\d{2}[-/]\d{2}$)")),
        ci(R"(^\d{4}[-/]?\d{2}[-/]?\d{2}[\s_\-])"),
        ci(R"([\s_\-]\d{4}[-/]?\d{2}[-/]?\d{2}$)"),
        QRegularExpression(QStringLiteral(R"(^\d{8,14}$)")),
        ci(R"(^(IMG|scan|image|photo|截图|screenshot|Screen\s*Shot)[-_\s]\d+)"),
        QRegularExpression(QStringLiteral(R"(^\d+$)")),
        QRegularExpression(QStringLiteral(R"(^[\s\p{P}\p{S}]+$)"), QRegularExpression::UseUnicodePropertiesOption),
        ci(R"(^(note|笔记|记录)\s*[-_#]?\s*\d+$)"),
    };
    return patterns;
}

bool isChinese(const QString& text) { return AiWritingService::isCjkDominant(text); }

QList<knowledge::PromptNote> promptNotes(const QList<NoteContent>& notes) {
    QList<knowledge::PromptNote> out;
    for (const NoteContent& n : notes) out << knowledge::PromptNote{n.title, n.text};
    return out;
}

// A present value of the wrong kind ends the batch it is in.
struct WrongKind : AppError {
    explicit WrongKind(const QString& key)
        : AppError(QStringLiteral("Unexpected value for ") + key, QStringLiteral("值的类型不符：") + key) {}
};

std::optional<QString> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw WrongKind(QString::fromUtf8(key));
    return json::toQ(it->get<std::string>());
}

QStringList namesOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_array()) throw WrongKind(QString::fromUtf8(key));
    QStringList out;
    for (const Json& e : *it) {
        QString name = e.is_string() ? json::toQ(e.get<std::string>()) : json::dumpString(e);
        name = name.trimmed();
        if (!name.isEmpty()) out << name;
    }
    return out;
}

QString appendText(const Json& content, const char* key) {
    const auto it = content.find(key);
    if (it == content.end()) return {};
    if (!it->is_string()) throw WrongKind(QString::fromUtf8(key));
    const QString s = json::toQ(it->get<std::string>());
    return s.isEmpty() ? QString() : s + QLatin1Char('\n');
}

}  // namespace tessik::detail_knowledge_engine

namespace dke = tessik::detail_knowledge_engine;

QString knowledge::KnowledgeSuggestion::freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QList<int> knowledge::TaxonomyProposal::childrenOf(const QString& name) const {
    QList<int> out;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (nodes[i].parent && *nodes[i].parent == name) out << int(i);
    }
    return out;
}

QList<int> knowledge::TaxonomyProposal::roots() const {
    QList<int> out;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].parent) out << int(i);
    }
    return out;
}

QList<int> knowledge::TaxonomyProposal::acceptedRoots() const {
    QList<int> out;
    for (int i : roots()) {
        if (nodes[i].accepted) out << i;
    }
    return out;
}

KnowledgeSuggestionEngine::KnowledgeSuggestionEngine()
    : KnowledgeSuggestionEngine(Services{&AiService::instance(),
                                         [] {
                                             FileService& files = FileService::instance();
                                             return files.hasRepo() ? files.repo() : nullptr;
                                         },
                                         &TagServiceV2::instance()}) {}

KnowledgeSuggestionEngine::KnowledgeSuggestionEngine(Services services) : services_(std::move(services)) {}

bool KnowledgeSuggestionEngine::modelAvailable() const { return services_.ai && services_.ai->provider(); }

bool KnowledgeSuggestionEngine::isWeakTitle(const QString& title) {
    const QString t = title.trimmed();
    if (t.isEmpty()) return true;
    for (const QRegularExpression& p : dke::weakTitlePatterns()) {
        if (p.match(t).hasMatch()) return true;
    }
    return false;
}

knowledge::TitleIssueType KnowledgeSuggestionEngine::classifyTitleIssue(const QString& title) {
    static const QRegularExpression untitled = dke::ci(R"(^(Untitled|新建笔记|无标题)$)");
    static const QRegularExpression date(QStringLiteral(R"(^\d{4}[-/]\d{2}[-/]\d{2}$)"));
    static const QRegularExpression residue = dke::ci(R"(^(IMG|scan|image|photo|截图)[-_]\d+)");
    const QString t = title.trimmed();
    if (t.isEmpty() || untitled.match(t).hasMatch()) return knowledge::TitleIssueType::defaultTitle;
    if (date.match(t).hasMatch()) return knowledge::TitleIssueType::dateOnly;
    if (residue.match(t).hasMatch()) return knowledge::TitleIssueType::importResidue;
    return knowledge::TitleIssueType::lowInfo;
}

bool KnowledgeSuggestionEngine::isIncomplete(const NoteEntry& note) {
    const QString title = note.title();
    return !(note.tags().size() >= 2 && !isWeakTitle(title) && title.trimmed().size() > 3);
}

int KnowledgeSuggestionEngine::countIncompleteNotes(const Notes& notes) {
    return int(std::count_if(notes.begin(), notes.end(), [](const auto& n) { return n && isIncomplete(*n); }));
}

QString KnowledgeSuggestionEngine::extractTextContent(const Json& primary) {
    if (!primary.is_object()) return {};
    const auto doc = primary.find("doc");
    if (doc == primary.end()) return {};
    if (!doc->is_object()) throw dke::WrongKind(QStringLiteral("doc"));
    const auto blocks = doc->find("blocks");
    if (blocks == doc->end() || !(blocks->is_object() || blocks->is_array())) return {};
    QString out;
    for (const Json& block : *blocks) {
        if (!block.is_object()) continue;
        const auto content = block.find("content");
        if (content == block.end()) continue;
        if (!content->is_object()) throw dke::WrongKind(QStringLiteral("content"));
        out += dke::appendText(*content, "text");
        out += dke::appendText(*content, "code");
        out += dke::appendText(*content, "latex");
    }
    return out;
}

QCoro::Task<KnowledgeSuggestionEngine::ReadNotes> KnowledgeSuggestionEngine::readNotes(Notes notes, bool requireText,
                                                                                         QString failurePrefix) {
    ReadNotes out;
    for (const std::shared_ptr<NoteEntry>& entry : notes) {
        if (!entry) continue;
        const QString id = entry->id();
        try {
            std::shared_ptr<EncryptedRepo> repo = services_.repo ? services_.repo() : nullptr;
            if (!repo) throw StateError(QStringLiteral("Repository not initialised"), QStringLiteral("仓库未初始化"));
            // A note behind its own password is never sent to a model, even
            // while its password is remembered: the user locked it for a reason.
            const std::optional<IndexRecord> record = repo->recordCopy(id);
            if (entry->meta().hasNp || (record && record->isProtected())) {
                out.skipped << id;
                continue;
            }
            auto reading = repo->readPrimaryJson(id);
            const std::optional<Json> primary = co_await std::move(reading);
            if (!primary) continue;
            const QString text = extractTextContent(*primary);
            if (requireText && text.trimmed().size() < 20) continue;
            out.readable << NoteContent{id, entry->meta().title, text};
        } catch (...) {
            qDebug().noquote() << failurePrefix + id + QStringLiteral(": ") + failureMessage(std::current_exception());
            out.skipped << id;
        }
    }
    co_return out;
}

QCoro::Task<QString> KnowledgeSuggestionEngine::ask(QString system, QString user, double temperature, int maxTokens) {
    AiRequest request;
    request.systemPrompt = std::move(system);
    request.userPrompt = std::move(user);
    request.temperature = temperature;
    request.maxTokens = maxTokens;
    auto completing = services_.ai->complete(std::move(request), QStringLiteral("knowledge"));
    const AiResult result = co_await std::move(completing);
    co_return result.text;
}

QCoro::Task<KnowledgeReport> KnowledgeSuggestionEngine::analyzeForOrganizer(Notes notes, Progress onProgress,
                                                                            QString granularity, bool allMode) {
    auto progress = [&](int a, int b) {
        if (onProgress) onProgress(a, b);
    };
    auto reading = readNotes(notes, true, QStringLiteral("[KnowledgeSuggestionEngine] Failed to read "));
    ReadNotes read = co_await std::move(reading);
    KnowledgeReport report;
    report.skippedNoteIds = read.skipped;
    if (read.readable.isEmpty()) co_return report;
    const QList<NoteContent>& readable = read.readable;
    const bool model = modelAvailable();
    progress(0, int(readable.size()));
    if (model) {
        try {
            auto analysing = analyzeTagTaxonomy(readable, granularity);
            report.taxonomy = co_await std::move(analysing);
            report.taxonomyFailed = !report.taxonomy;
        } catch (...) {
            qDebug().noquote() << "[KnowledgeSuggestionEngine] Taxonomy failed: " + failureMessage(std::current_exception());
            report.taxonomyFailed = true;
        }
    }
    progress(1, 3);
    if (model) {
        QList<NoteContent> titled;
        for (const NoteContent& n : readable) {
            if (allMode || isWeakTitle(n.title)) titled << n;
        }
        if (!titled.isEmpty()) {
            try {
                auto analysing = analyzeTitles(titled, allMode);
                report.titleSuggestions = co_await std::move(analysing);
            } catch (...) {
            }
        }
    }
    progress(2, 3);
    if (model && readable.size() >= 2) {
        try {
            auto analysing = analyzeWikiLinks(readable);
            report.wikiLinkSuggestions = co_await std::move(analysing);
        } catch (...) {
        }
    }
    report.tagStyleSuggestions = analyzeTagStyles();
    progress(3, 3);
    report.analyzedCount = int(readable.size());
    co_return report;
}

QCoro::Task<KnowledgeReport> KnowledgeSuggestionEngine::analyzeForBatch(Notes notes, Progress onProgress) {
    return analyzeForOrganizer(std::move(notes), std::move(onProgress), QStringLiteral("moderate"), false);
}

QCoro::Task<KnowledgeReport> KnowledgeSuggestionEngine::analyzeIncremental(Notes notes, Progress onProgress) {
    auto progress = [&](int a, int b) {
        if (onProgress) onProgress(a, b);
    };
    KnowledgeReport report;
    report.isIncremental = true;
    report.totalNotes = int(notes.size());
    Notes incomplete;
    for (const auto& n : notes) {
        if (n && isIncomplete(*n)) incomplete << n;
    }
    if (incomplete.isEmpty()) co_return report;
    auto reading = readNotes(incomplete, false, QStringLiteral("[KnowledgeSuggestionEngine] Incremental read "));
    ReadNotes read = co_await std::move(reading);
    report.skippedNoteIds = read.skipped;
    report.incompleteCount = int(incomplete.size());
    if (read.readable.isEmpty()) co_return report;
    const QList<NoteContent>& readable = read.readable;
    const bool model = modelAvailable();
    progress(0, int(readable.size()));
    if (model) {
        try {
            auto analysing = analyzeTagsIncremental(readable);
            report.tagSuggestions = co_await std::move(analysing);
        } catch (...) {
            qDebug().noquote() << "[KnowledgeSuggestionEngine] Incremental tag analysis failed: " +
                                      failureMessage(std::current_exception());
        }
    }
    progress(1, 3);
    if (model) {
        try {
            auto analysing = analyzeTitles(readable, true);
            report.titleSuggestions = co_await std::move(analysing);
        } catch (...) {
            qDebug().noquote() << "[KnowledgeSuggestionEngine] Incremental title analysis failed: " +
                                      failureMessage(std::current_exception());
        }
    }
    progress(2, 3);
    if (model && readable.size() >= 2) {
        try {
            auto analysing = analyzeWikiLinks(readable);
            report.wikiLinkSuggestions = co_await std::move(analysing);
        } catch (...) {
            qDebug().noquote() << "[KnowledgeSuggestionEngine] Incremental wikilink analysis failed: " +
                                      failureMessage(std::current_exception());
        }
    }
    progress(3, 3);
    report.analyzedCount = int(readable.size());
    co_return report;
}

QCoro::Task<QList<knowledge::TitleSuggestion>> KnowledgeSuggestionEngine::analyzeTitles(QList<NoteContent> notes,
                                                                                       bool allMode) {
    QList<knowledge::TitleSuggestion> out;
    for (qsizetype start = 0; start < notes.size(); start += 5) {
        const QList<NoteContent> batch = notes.mid(start, 5);
        try {
            const bool zh = dke::isChinese(batch.first().text);
            auto asking = ask(knowledge::titleSystemPrompt(zh, allMode),
                              knowledge::notesBlock(dke::promptNotes(batch), QStringLiteral("current_title"), 800), 0.3, 512);
            const QString reply = co_await std::move(asking);
            for (const Json& o : knowledge::parseJsonArray(reply)) {
                const auto index = o.find("index");
                if (index != o.end() && !index->is_null() && !index->is_number()) throw dke::WrongKind(QStringLiteral("index"));
                const std::optional<QString> title = dke::optionalText(o, "title");
                const std::optional<QString> reason = dke::optionalText(o, "reason");
                if (index == o.end() || index->is_null() || !title) continue;
                const double at = std::trunc(index->get<double>());
                if (at < 1 || at > double(batch.size())) continue;
                const NoteContent& note = batch[qsizetype(at) - 1];
                const QString suggested = title->trimmed();
                if (suggested == note.title.trimmed()) continue;
                knowledge::TitleSuggestion s;
                s.id = knowledge::KnowledgeSuggestion::freshId();
                s.noteId = note.id;
                s.currentTitle = note.title;
                s.suggestedTitle = suggested;
                s.issueType = classifyTitleIssue(note.title);
                s.reason = reason.value_or(QString());
                const bool strong = !note.title.trimmed().isEmpty() && !isWeakTitle(note.title);
                s.confidence = allMode && strong ? 0.6 : 0.8;
                out << s;
            }
        } catch (...) {
            qDebug().noquote() << "[KnowledgeSuggestionEngine] Title batch failed: " + failureMessage(std::current_exception());
        }
    }
    co_return out;
}

std::optional<QString> KnowledgeSuggestionEngine::findBestAnchor(const QString& text, const QString& title) {
    if (title.isEmpty()) return std::nullopt;
    if (text.contains(title)) return title;
    const QString lower = text.toLower();
    const qsizetype at = lower.indexOf(title.toLower());
    if (at >= 0) return text.mid(at, title.size());
    static const QRegularExpression splitter(QString::fromUtf8(R"([\s_\-·—]+)"));
    QStringList words;
    for (const QString& w : title.split(splitter, Qt::SkipEmptyParts)) {
        if (w.size() >= 3) words << w;
    }
    std::stable_sort(words.begin(), words.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& w : words) {
        const qsizetype pos = lower.indexOf(w.toLower());
        if (pos >= 0) return text.mid(pos, w.size());
    }
    return title;
}

QCoro::Task<QList<knowledge::WikiLinkSuggestion>> KnowledgeSuggestionEngine::analyzeWikiLinks(QList<NoteContent> notes) {
    QList<knowledge::WikiLinkSuggestion> out;
    const QList<NoteContent> offered = notes.mid(0, 30);
    if (offered.isEmpty()) co_return out;
    try {
        const bool zh = dke::isChinese(offered.first().text);
        auto asking = ask(knowledge::wikiLinkSystemPrompt(zh),
                          knowledge::notesBlock(dke::promptNotes(offered), QStringLiteral("title"), 500), 0.3, 1024);
        const QString reply = co_await std::move(asking);
        // The same pair named twice would be applied twice: once is enough.
        QSet<QPair<QString, QString>> seen;
        for (const Json& o : knowledge::parseJsonArray(reply)) {
            const std::optional<qint64> source = knowledge::extractInt(o, {"source", "from", "src", "source_index"});
            const std::optional<qint64> target = knowledge::extractInt(o, {"target", "to", "dst", "target_index"});
            if (!source || !target || *source < 1 || *target < 1 || *source > offered.size() || *target > offered.size()) {
                continue;
            }
            const NoteContent& from = offered[*source - 1];
            const NoteContent& to = offered[*target - 1];
            if (from.id == to.id) continue;
            if (seen.contains({from.id, to.id})) continue;
            seen.insert({from.id, to.id});
            std::optional<QString> reason;
            for (const char* key : {"reason", "explanation", "why"}) {
                const auto it = o.find(key);
                if (it != o.end() && it->is_string() && !it->get<std::string>().empty()) {
                    reason = json::toQ(it->get<std::string>());
                    break;
                }
            }
            knowledge::WikiLinkSuggestion s;
            s.id = knowledge::KnowledgeSuggestion::freshId();
            s.sourceNoteId = from.id;
            s.targetNoteId = to.id;
            s.targetNoteTitle = to.title;
            s.anchor = findBestAnchor(from.text, to.title);
            s.reason = reason.value_or(QString());
            s.confidence = 0.75;
            out << s;
        }
    } catch (...) {
        qDebug().noquote() << "[KnowledgeSuggestionEngine] WikiLink analysis failed: " +
                                  failureMessage(std::current_exception());
    }
    co_return out;
}

QCoro::Task<std::optional<knowledge::TaxonomyProposal>> KnowledgeSuggestionEngine::analyzeTagTaxonomy(
    QList<NoteContent> notes, QString granularity) {
    knowledge::TaxonomyProposal proposal;
    for (qsizetype i = 0; i < notes.size(); ++i) proposal.noteIdByIndex.insert(int(i + 1), notes[i].id);
    const int n = int(notes.size());
    QStringList lines;
    QSet<QString> liveNames;
    if (services_.tags) {
        for (const TagNodePtr& tag : services_.tags->graph().nodes()) {
            liveNames.insert(tag->name.toLower());
            QString line = QStringLiteral("- ") + tag->name;
            QStringList parents;
            for (const QString& p : tag->parents) {
                const TagNodePtr parent = services_.tags->graph().getNode(p);
                const QString name = parent ? parent->name : p;
                if (!name.isEmpty()) parents << name;
            }
            if (!tag->parents.isEmpty()) line += QStringLiteral(" (parent: ") + parents.join(QStringLiteral(", ")) + QLatin1Char(')');
            lines << line;
        }
    }
    const QString existing = lines.join(QLatin1Char('\n')).trimmed();
    const bool zh = !notes.isEmpty() && dke::isChinese(notes.first().text);
    const QString user = knowledge::notesBlock(dke::promptNotes(notes), QStringLiteral("title"), 300) +
                         knowledge::taxonomyInstruction(zh, existing, knowledge::taxonomySizes(granularity, n));
    auto asking = ask(knowledge::taxonomySystemPrompt(zh), user, 0.4, 2048);
    const QString reply = co_await std::move(asking);
    for (const Json& o : knowledge::parseJsonArray(reply)) {
        const std::optional<QString> name = dke::optionalText(o, "name");
        const std::optional<QString> parent = dke::optionalText(o, "parent");
        const auto notesIt = o.find("notes");
        if (notesIt != o.end() && !notesIt->is_null() && !notesIt->is_array()) throw dke::WrongKind(QStringLiteral("notes"));
        if (!name || name->trimmed().isEmpty()) continue;
        knowledge::TaxonomyNode node;
        node.name = name->trimmed();
        if (parent && !parent->trimmed().isEmpty() && *parent != QLatin1String("null")) node.parent = parent->trimmed();
        if (notesIt != o.end() && notesIt->is_array()) {
            for (const Json& e : *notesIt) {
                std::optional<qint64> v;
                if (e.is_number()) {
                    const double d = std::trunc(e.get<double>());
                    if (std::isfinite(d) && std::fabs(d) < 1e9) v = qint64(d);
                } else if (e.is_string()) {
                    v = knowledge::parseIntText(json::toQ(e.get<std::string>()));
                }
                if (v && *v >= 1 && *v <= n) node.noteIndices << int(*v);
            }
        }
        node.existing = liveNames.contains(node.name.toLower());
        proposal.nodes << node;
    }
    if (proposal.nodes.isEmpty()) co_return std::nullopt;
    const QList<int> tops = proposal.roots();
    if (tops.size() < 3 && proposal.nodes.size() >= 3) {
        QSet<QString> topNames;
        for (int i : tops) topNames.insert(proposal.nodes[i].name);
        for (knowledge::TaxonomyNode& node : proposal.nodes) {
            if (node.parent && topNames.contains(*node.parent)) node.parent.reset();
        }
    }
    co_return proposal;
}

std::optional<QString> KnowledgeSuggestionEngine::guessArchetype(const QString& tagName) {
    static const QList<std::pair<QRegularExpression, QString>> table{
        {dke::ci("(项目|project|工作|work|任务|task)"), QStringLiteral("project")},
        {dke::ci("(技术|tech|编程|programming|学习|learning|科学|science)"), QStringLiteral("topic")},
        {dke::ci("(参考|reference|资料|resource|文档|doc)"), QStringLiteral("reference")},
        {dke::ci("(紧急|urgent|重要|important|deadline)"), QStringLiteral("urgent")},
        {dke::ci("(归档|archive|旧|old|历史|history)"), QStringLiteral("archive")},
        {dke::ci("(人物|person|联系人|contact|同事|colleague)"), QStringLiteral("person")},
        {dke::ci("(地点|place|城市|city|国家|country)"), QStringLiteral("place")},
    };
    const QString lower = tagName.toLower();
    for (const auto& [pattern, word] : table) {
        if (pattern.match(lower).hasMatch()) return word;
    }
    return std::nullopt;
}

QList<knowledge::TagStyleSuggestion> KnowledgeSuggestionEngine::analyzeTagStyles() const {
    QList<knowledge::TagStyleSuggestion> out;
    if (!services_.tags) return out;
    for (const TagNodePtr& tag : services_.tags->graph().nodes()) {
        const TagStyle style = services_.tags->getStyle(tag->tagId);
        if (style.semantic || style.colorHex) continue;
        const std::optional<QString> archetype = guessArchetype(tag->name);
        if (!archetype) continue;
        knowledge::TagStyleSuggestion s;
        s.id = knowledge::KnowledgeSuggestion::freshId();
        s.tagId = tag->tagId;
        s.tagName = tag->name;
        s.archetype = *archetype;
        s.confidence = 0.6;
        s.reason = QStringLiteral("Tag name suggests \"") + *archetype + QStringLiteral("\" category");
        out << s;
    }
    return out;
}

QCoro::Task<QList<knowledge::TagSuggestion>> KnowledgeSuggestionEngine::analyzeTagsIncremental(QList<NoteContent> notes) {
    QList<knowledge::TagSuggestion> out;
    if (notes.isEmpty()) co_return out;
    QList<TagNodePtr> live = services_.tags ? services_.tags->graph().nodes() : QList<TagNodePtr>();
    QStringList names;
    for (const TagNodePtr& t : live) names << t->name;
    const bool zh = dke::isChinese(notes.first().text);
    for (qsizetype start = 0; start < notes.size(); start += 5) {
        const QList<NoteContent> batch = notes.mid(start, 5);
        try {
            auto asking = ask(knowledge::incrementalTagSystemPrompt(zh),
                              knowledge::notesBlock(dke::promptNotes(batch), QStringLiteral("title"), 300) +
                                  knowledge::incrementalTagInstruction(zh, names),
                              0.3, 1024);
            const QString reply = co_await std::move(asking);
            for (const Json& o : knowledge::parseJsonArray(reply)) {
                const std::optional<qint64> at = knowledge::extractInt(o, {"note", "index", "note_index"});
                if (!at || *at < 1 || *at > batch.size()) continue;
                const QString noteId = batch[*at - 1].id;
                for (const QString& name : dke::namesOf(o, "tags")) {
                    const auto match = std::find_if(live.begin(), live.end(), [&](const TagNodePtr& t) { return t->name == name; });
                    if (match == live.end()) continue;
                    knowledge::TagSuggestion s;
                    s.id = knowledge::KnowledgeSuggestion::freshId();
                    s.type = knowledge::TagSuggestionType::addTag;
                    s.noteId = noteId;
                    s.tagName = name;
                    s.tagId = (*match)->tagId;
                    s.reason = QStringLiteral("Matched existing tag");
                    s.confidence = 0.8;
                    out << s;
                }
                for (const QString& name : dke::namesOf(o, "new_tags")) {
                    knowledge::TagSuggestion s;
                    s.id = knowledge::KnowledgeSuggestion::freshId();
                    s.type = knowledge::TagSuggestionType::createTag;
                    s.noteId = noteId;
                    s.tagName = name;
                    s.reason = QStringLiteral("No existing tag fits");
                    s.confidence = 0.6;
                    out << s;
                }
            }
        } catch (...) {
            qDebug().noquote() << "[KnowledgeSuggestionEngine] Incremental tag batch failed: " +
                                      failureMessage(std::current_exception());
        }
    }
    co_return out;
}
