#include "services/knowledge_service/knowledge_service.h"

#include "models/canvas/canvas_data.h"
#include "utils/json_read.h"
#include "utils/ordered_map.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <exception>
#include <vector>

namespace {

using json_read::member;

std::optional<QString> nonEmptyString(const Json* v) {
    if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return std::nullopt;
    return QString::fromStdString(v->get_ref<const std::string&>());
}

void addCanvasLinks(OrderedSet& out, const Json& canvasJson) {
    const CanvasData canvas = CanvasData::tryFromJson(canvasJson);
    QHash<QString, const CanvasNode*> byId;
    for (const CanvasNode& n : canvas.nodes) byId.insert(n.id, &n);
    const auto titled = [](const CanvasNode* n) {
        return n && n->isNoteRef() && n->targetTitle && !n->targetTitle->isEmpty();
    };
    for (const CanvasNode& n : canvas.nodes) {
        // Through the map, so a later node with the same id stands for both.
        const CanvasNode* node = byId.value(n.id);
        if (node == &n && titled(node)) out.insert(node->targetTitle->toLower());
    }
    for (const CanvasEdge& e : canvas.edges) {
        const CanvasNode* from = byId.value(e.fromNode);
        const CanvasNode* to = byId.value(e.toNode);
        if (!titled(from) || !titled(to)) continue;
        out.insert(from->targetTitle->toLower());
        out.insert(to->targetTitle->toLower());
    }
}

struct FetchedLinks {
    QString noteId;
    // None when the note was left out (a note password that is not cached).
    std::optional<QStringList> links;
};

bool quietReadError(const QString& text) {
    return text.contains(QLatin1String("No such file")) || text.contains(QLatin1String("FileSystemException"));
}

QCoro::Task<FetchedLinks> fetchLinks(KnowledgeVaultReader reader, KnowledgeNote note) {
    FetchedLinks out;
    out.noteId = reader.noteIdFromPath(note.path);
    const QString id = out.noteId;
    // Handlers cannot await, so each step records its failure and the next
    // step looks at it.
    std::exception_ptr failure;
    const std::optional<QString> password = reader.cachedNotePassword ? reader.cachedNotePassword(id) : std::nullopt;

    bool hasPassword = false;
    try {
        auto checking = reader.hasNotePassword(id);
        hasPassword = co_await std::move(checking);
    } catch (...) {
        hasPassword = false;  // a failed check reads as no password
    }
    if (hasPassword && !password) co_return out;

    std::optional<Json> primary;
    bool primaryFailed = false;
    try {
        auto reading = reader.readPrimaryJson(id, password);
        primary = co_await std::move(reading);
    } catch (...) {
        primaryFailed = true;
    }
    if (!primaryFailed && primary && primary->is_object()) {
        out.links = KnowledgeService::extractOutgoingLinksFromPrimaryJson(*primary);
        co_return out;
    }
    try {
        auto reading = reader.readPlain(id, password);
        const QString text = co_await std::move(reading);
        out.links = KnowledgeService::extractOutgoingLinks(text);
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    out.links = QStringList();
    // After a failed primary read a failed legacy read just means no links.
    if (primaryFailed) co_return out;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        if (!quietReadError(text))
            qDebug().noquote() << QStringLiteral("[Knowledge] Failed to read links of %1: %2").arg(id, text);
    } catch (...) {
        qDebug().noquote() << "[Knowledge] Failed to read links of" << id;
    }
    co_return out;
}

}  // namespace

KnowledgeService& KnowledgeService::instance() {
    if (KnowledgeService* replaced = InstanceOverride<KnowledgeService>::current()) return *replaced;
    static KnowledgeService service;
    return service;
}

void KnowledgeService::setInstance(KnowledgeService* service) { InstanceOverride<KnowledgeService>::exchange(service); }

KnowledgeService::KnowledgeService(QObject* parent) : QObject(parent) {}

KnowledgeService::~KnowledgeService() {
    *alive_ = false;
    InstanceOverride<KnowledgeService>::releaseIf(this);
}

QCoro::Task<void> KnowledgeService::rebuildIndex(KnowledgeVaultReader reader, QList<KnowledgeNote> notes) {
    auto alive = alive_;
    const quint64 generation = generation_;
    QHash<QString, QString> titles;
    for (const KnowledgeNote& n : std::as_const(notes)) titles.insert(reader.noteIdFromPath(n.path), n.title);

    // Every note's reading starts now; the results are taken in list order.
    std::vector<QCoro::Task<FetchedLinks>> readings;
    readings.reserve(static_cast<size_t>(notes.size()));
    for (const KnowledgeNote& n : std::as_const(notes)) readings.push_back(fetchLinks(reader, n));
    QHash<QString, QStringList> backlinks;
    for (auto& reading : readings) {
        const FetchedLinks fetched = co_await std::move(reading);
        if (!fetched.links) continue;
        for (const QString& target : *fetched.links) {
            QStringList& ids = backlinks[target];
            if (!ids.contains(fetched.noteId)) ids << fetched.noteId;
        }
    }
    if (!*alive || generation != generation_) co_return;
    backlinks_ = std::move(backlinks);
    titleCache_ = std::move(titles);
    Q_EMIT changed();
}

QStringList KnowledgeService::getBacklinksFor(const QString& title) const {
    return backlinks_.value(title.trimmed().toLower());
}

void KnowledgeService::updateTitleCache(const QString& noteId, const QString& title) {
    titleCache_.insert(noteId, title);
    Q_EMIT changed();
}

std::optional<QString> KnowledgeService::cachedTitle(const QString& noteId) const {
    auto it = titleCache_.constFind(noteId);
    if (it == titleCache_.constEnd()) return std::nullopt;
    return *it;
}

void KnowledgeService::clear() {
    ++generation_;
    backlinks_.clear();
    titleCache_.clear();
    Q_EMIT changed();
}

QStringList KnowledgeService::extractOutgoingLinks(const QString& text) {
    // At least one character that is neither "]" nor a line break, as few as possible.
    thread_local const QRegularExpression wikiLink(QStringLiteral("\\[\\[([^\\]\\n]+?)\\]\\]"));
    OrderedSet out;
    auto it = wikiLink.globalMatch(text);
    while (it.hasNext()) {
        const QString inner = it.next().captured(1);
        // The part before "|" is the target; a "#heading" stays part of it.
        const QString target = inner.section(QLatin1Char('|'), 0, 0).trimmed();
        if (!target.isEmpty()) out.insert(target.toLower());
    }
    return out.items();
}

QStringList KnowledgeService::extractOutgoingLinksFromPrimaryJson(const Json& primary) {
    OrderedSet out;
    const Json* doc = member(primary, "doc");
    if (!doc || !doc->is_object()) return {};
    const Json* blocks = member(*doc, "blocks");
    if (!blocks || !blocks->is_object()) return {};
    for (const Json& block : *blocks) {
        const Json* content = member(block, "content");
        if (!content || !content->is_object()) continue;
        const Json* spans = member(*content, "spans");
        if (!spans || !spans->is_array()) {
            const Json* type = member(block, "type");
            const Json* canvas = member(*content, "canvas_data");
            if (type && *type == "canvas" && canvas && canvas->is_object()) addCanvasLinks(out, *canvas);
            continue;
        }
        for (const Json& span : *spans) {
            if (!span.is_object()) continue;
            const Json* kind = member(span, "kind");
            if (!kind || !kind->is_string()) kind = member(span, "type");
            if (!kind || !(*kind == "wiki" || *kind == "wikilink")) continue;
            const Json* data = member(span, "data");
            if (const auto target = nonEmptyString(data ? member(*data, "target") : nullptr))
                out.insert(target->toLower());
        }
    }
    return out.items();
}
