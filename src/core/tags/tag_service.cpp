#include "core/tags/tag_service.h"

#include "core/tags/rule_based_provider.h"
#include "core/tags/tag_domains.h"
#include "core/tags/tag_json.h"
#include "services/enc_store/encrypted_repo.h"
#include "models/tag_clock.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

#include <algorithm>
#include <cmath>

namespace {

const QString kGraphKey = QStringLiteral("tag_graph_v2");
const QString kStylesKey = QStringLiteral("tag_styles_v2");
const QString kCacheKey = QStringLiteral("tag_inference_cache");
const QString kSuggestionsKey = QStringLiteral("tag_suggestions");
const QString kUsageKey = QStringLiteral("tag_usage");
const QString kDomainsKey = QStringLiteral("tag_domains");

TagServiceV2::ProviderFactory& aiFactory() {
    static TagServiceV2::ProviderFactory factory;
    return factory;
}

void log(const char* prefix, const std::exception& e) { qDebug().noquote() << prefix << e.what(); }

// The graph refuses parents with fixed English texts; the user sees them in
// the interface language.
StateError refusal(const QString& text) {
    static const std::pair<const char*, const char*> prefixes[] = {
        {"Cycle detected: ", "检测到循环："},
        {"Child tag not found: ", "未找到子标签："},
        {"Parent tag not found: ", "未找到父标签："},
    };
    for (const auto& [en, zh] : prefixes) {
        const QString p = QString::fromUtf8(en);
        if (text.startsWith(p))
            return StateError(text, QString::fromUtf8(zh) + text.mid(p.size()), QStringLiteral("parent_refused"));
    }
    return StateError(text, text, QStringLiteral("parent_refused"));
}

}  // namespace

namespace tessik::detail_tag_service {

bool isProtectedNote(const std::function<bool(const QString&)>& check, const QString& noteId) {
    if (check) return check(noteId);
    if (noteId.isEmpty()) return false;
    try {
        const std::optional<IndexRecord> record = EncryptedRepo::to()->recordCopy(noteId);
        return record && record->isProtected();
    } catch (...) {
        // No vault open: nothing of it can be protected.
        return false;
    }
}

}  // namespace tessik::detail_tag_service

namespace dts = tessik::detail_tag_service;

QString describe(TagUpdateType t) {
    static const char* const names[] = {"tagCreated", "tagUpdated", "tagDeleted", "styleUpdated",
                                        "suggestionDismissed"};
    return QStringLiteral("TagUpdateType.") + QLatin1String(names[static_cast<int>(t)]);
}

QString TagsChangedEvent::hashOf(QStringList tagIds) {
    std::sort(tagIds.begin(), tagIds.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    const QString joined = tagIds.join(QLatin1Char(','));
    // FNV-1a, so the same list gives the same text in every process.
    quint64 h = 14695981039346656037ull;
    for (const QChar ch : joined) {
        h ^= ch.unicode();
        h *= 1099511628211ull;
    }
    return QString::number(h);
}

// ---------------------------------------------------------------- instance

TagServiceV2& TagServiceV2::instance() {
    if (TagServiceV2* replaced = InstanceOverride<TagServiceV2>::current()) return *replaced;
    static TagServiceV2 store;
    return store;
}

void TagServiceV2::setInstance(TagServiceV2* store) { InstanceOverride<TagServiceV2>::exchange(store); }

TagServiceV2::TagServiceV2(QObject* parent) : QObject(parent), domains_(&TagDomainService::instance()) {
    qRegisterMetaType<TagUpdateEvent>();
    qRegisterMetaType<TagsChangedEvent>();
    qRegisterMetaType<SuggestionsChangedEvent>();
}

TagServiceV2::~TagServiceV2() {
    InstanceOverride<TagServiceV2>::releaseIf(this);
    if (TagLookup::current() == this) TagLookup::setCurrent(nullptr);
}

void TagServiceV2::post(std::function<void()> emitFn) {
    QMetaObject::invokeMethod(this, std::move(emitFn), Qt::QueuedConnection);
}

void TagServiceV2::postUpdate(const TagUpdateEvent& e) {
    post([this, e] { Q_EMIT updates(e); });
}

// ---------------------------------------------------------------- loading

void TagServiceV2::resetVaultState() {
    graph_ = TagGraph::empty();
    styleRegistry_ = TagStyleRegistry();
    usageCounts_.clear();
    recentTags_.clear();
    suggestions_.clear();
    rejections_.clear();
    // The previous vault's domains must not show while the next one loads.
    if (domains_) domains_->clear();
    Q_EMIT vaultChanged();
}

void TagServiceV2::unloadVault() {
    ++loadGeneration_;
    if (TagLookup::current() == this) TagLookup::setCurrent(nullptr);
    files_ = TagFiles();
    resetVaultState();
}

QCoro::Task<void> TagServiceV2::loadForVault(QString vaultFolder) {
    TagFiles files = TagFiles::forVaultFolder(vaultFolder);
    auto loading = loadWithFiles(std::move(files));
    co_await std::move(loading);
}

QCoro::Task<void> TagServiceV2::loadWithFiles(TagFiles files) {
    const quint64 generation = ++loadGeneration_;
    resetVaultState();
    files_ = std::move(files);

    co_await loadGraphAndStyles(generation);
    if (generation != loadGeneration_) co_return;
    co_await loadInferenceCache();
    if (generation != loadGeneration_) co_return;
    co_await loadSuggestions(generation);
    if (generation != loadGeneration_) co_return;
    co_await loadUsageStats(generation);
    if (generation != loadGeneration_) co_return;
    if (domains_) {
        auto loading = domains_->loadForVault(files_.write, files_.read, files_.setAside);
        co_await std::move(loading);
        if (generation != loadGeneration_) co_return;
    }
    if (styleRegistry_.isEmpty()) co_await tryMigrateLegacyStyles(generation);
    if (generation != loadGeneration_) co_return;
    isLoaded_ = true;
    // The note model resolves tag names through the store of the open vault.
    if (this == &instance()) TagLookup::setCurrent(this);
}

std::optional<QString> TagServiceV2::tagName(const QString& tagId) const {
    TagNodePtr node = graph_.getNode(tagId);
    if (!node || node->isDeleted()) return std::nullopt;
    return node->name;
}

QCoro::Task<std::optional<QByteArray>> TagServiceV2::readKey(QString key) {
    if (!files_.read) co_return std::nullopt;
    TagFileReader read = files_.read;
    auto reading = read(key);
    std::optional<QByteArray> text = co_await std::move(reading);
    co_return text;
}

void TagServiceV2::setAside(const QString& key, const std::optional<QByteArray>& bytes) {
    if (bytes && !bytes->trimmed().isEmpty() && files_.setAside) files_.setAside(key, *bytes);
}

QCoro::Task<void> TagServiceV2::loadGraphAndStyles(quint64 generation) {
    // Graph and styles are read apart: a damaged graph file must not leave the
    // styles unread, or the next save would replace them with an empty set.
    std::optional<QByteArray> text;
    try {
        auto reading = readKey(kGraphKey);
        text = co_await std::move(reading);
        if (generation != loadGeneration_) co_return;
        if (text) {
            const std::optional<Json> parsed = json::parse(*text);
            if (!parsed || !parsed->is_object()) tag_json::typeError("tag_graph_v2", "a JSON object");
            graph_ = TagGraph::fromJson(*parsed);
        }
    } catch (const std::exception& e) {
        log("[TagServiceV2] Load error:", e);
        if (generation == loadGeneration_) setAside(kGraphKey, text);
    }
    if (generation != loadGeneration_) co_return;
    text.reset();
    try {
        auto reading = readKey(kStylesKey);
        text = co_await std::move(reading);
        if (generation != loadGeneration_) co_return;
        if (text) {
            const std::optional<Json> parsed = json::parse(*text);
            if (!parsed || !parsed->is_object()) tag_json::typeError("tag_styles_v2", "a JSON object");
            styleRegistry_ = TagStyleRegistry::fromJson(*parsed);
        }
    } catch (const std::exception& e) {
        log("[TagServiceV2] Load error:", e);
        if (generation == loadGeneration_) setAside(kStylesKey, text);
    }
}

QCoro::Task<void> TagServiceV2::loadInferenceCache() {
    const quint64 generation = loadGeneration_;
    std::optional<QByteArray> text;
    try {
        auto reading = readKey(kCacheKey);
        text = co_await std::move(reading);
        if (generation != loadGeneration_) co_return;
        if (text && !text->isEmpty()) {
            const std::optional<Json> parsed = json::parse(*text);
            if (!parsed || !parsed->is_object()) tag_json::typeError("tag_inference_cache", "a JSON object");
            graph_.importInferenceCache(*parsed);
        }
    } catch (const std::exception& e) {
        log("[TagServiceV2] Load inference cache error:", e);
        if (generation == loadGeneration_) setAside(kCacheKey, text);
    }
}

QCoro::Task<void> TagServiceV2::loadSuggestions(quint64 generation) {
    std::optional<QByteArray> text;
    try {
        auto reading = readKey(kSuggestionsKey);
        text = co_await std::move(reading);
        if (generation != loadGeneration_ || !text) co_return;
        const std::optional<Json> parsed = json::parse(*text);
        if (!parsed || !parsed->is_object()) tag_json::typeError("tag_suggestions", "a JSON object");
        if (const Json* all = tag_json::optObject(*parsed, "suggestions")) {
            for (const auto& [noteId, list] : all->items()) {
                if (!list.is_array()) tag_json::typeError("suggestions", "an array");
                QList<TagSuggestion>& target = suggestions_[tag_json::qstr(noteId)];
                for (const auto& item : list) {
                    if (item.is_object()) target.append(TagSuggestion::fromJson(item));
                }
            }
        }
        if (const Json* all = tag_json::optObject(*parsed, "rejections")) {
            for (const auto& [noteId, map] : all->items()) {
                if (!map.is_object()) tag_json::typeError("rejections", "an object");
                OrderedMap<QString, qint64>& target = rejections_[tag_json::qstr(noteId)];
                for (const auto& [tagId, when] : map.items()) {
                    if (!when.is_number_integer()) tag_json::typeError("rejections", "an integer");
                    target.insert(tag_json::qstr(tagId), when.get<qint64>());
                }
            }
        }
    } catch (const std::exception& e) {
        log("[TagServiceV2] Load suggestions error:", e);
        if (generation == loadGeneration_) setAside(kSuggestionsKey, text);
    }
    if (generation == loadGeneration_) cleanExpiredRejections();
}

QCoro::Task<void> TagServiceV2::loadUsageStats(quint64 generation) {
    std::optional<QByteArray> text;
    try {
        auto reading = readKey(kUsageKey);
        text = co_await std::move(reading);
        if (generation != loadGeneration_ || !text) co_return;
        const std::optional<Json> parsed = json::parse(*text);
        if (!parsed || !parsed->is_object()) tag_json::typeError("tag_usage", "a JSON object");
        if (const Json* counts = tag_json::optObject(*parsed, "counts")) {
            for (const auto& [tagId, count] : counts->items()) {
                if (!count.is_number_integer()) tag_json::typeError("counts", "an integer");
                usageCounts_.insert(tag_json::qstr(tagId), count.get<qint64>());
            }
        }
        if (const Json* recent = tag_json::optArray(*parsed, "recent")) {
            for (const auto& id : *recent) {
                if (!id.is_string()) tag_json::typeError("recent", "a list of strings");
                recentTags_.append(tag_json::qstr(id.get<std::string>()));
            }
        }
    } catch (const std::exception& e) {
        log("[TagServiceV2] Load usage stats error:", e);
        if (generation == loadGeneration_) setAside(kUsageKey, text);
    }
}

QCoro::Task<void> TagServiceV2::tryMigrateLegacyStyles(quint64 generation) {
    if (!files_.readLegacyStyles) co_return;
    try {
        auto read = files_.readLegacyStyles;
        auto reading = read();
        const std::optional<QByteArray> text = co_await std::move(reading);
        if (generation != loadGeneration_ || !text || text->isEmpty()) co_return;
        const std::optional<Json> parsed = json::parse(*text);
        if (!parsed || !parsed->is_object()) tag_json::typeError("tag_styles", "a JSON object");
        styleRegistry_ = TagStyleRegistry::fromLegacyTagStyles(*parsed);
        for (const auto& [name, value] : parsed->items()) {
            const QString id = tag_json::qstr(name);
            if (graph_.getNode(id)) continue;
            TagNode node(id, id);
            node.createdAt = tag_clock::nowMs();
            graph_.addTag(node);
        }
        co_await save();
    } catch (const std::exception& e) {
        log("[TagServiceV2] Legacy migration error:", e);
    }
}

// ---------------------------------------------------------------- saving

QCoro::Task<void> TagServiceV2::writeKey(QString key, QByteArray text, QString logPrefix) {
    if (!files_.write) co_return;
    TagFileWriter write = files_.write;
    try {
        auto writing = write(key, text);
        co_await std::move(writing);
    } catch (const std::exception& e) {
        qDebug().noquote() << logPrefix << e.what();
        const QString reason = failureMessage(e);
        Q_EMIT saveFailed(key, bilingual(QStringLiteral("Could not save the tags (%1): %2").arg(key, reason),
                                         QStringLiteral("无法保存标签（%1）：%2").arg(key, reason)));
        throw IoError(QStringLiteral("Could not save the tags (%1): %2").arg(key, reason),
                      QStringLiteral("无法保存标签（%1）：%2").arg(key, reason), QStringLiteral("write_failed"));
    }
}

QCoro::Task<void> TagServiceV2::save() {
    if (inBatch_) {
        batchSavePending_ = true;
        co_return;
    }
    co_await saveImpl();
}

QCoro::Task<void> TagServiceV2::saveImpl() {
    if (!files_.write) {
        qDebug("[TagServiceV2] _save: no persister set!");
        co_return;
    }
    // Both texts are taken now: each save writes the state found when it starts.
    const QByteArray styles = json::dump(styleRegistry_.toJson());
    const QByteArray graph = json::dump(graph_.toJson());
    const QString prefix = QStringLiteral("[TagServiceV2] Save error:");
    auto graphWrite = writeKey(kGraphKey, graph, prefix);
    co_await std::move(graphWrite);
    auto stylesWrite = writeKey(kStylesKey, styles, prefix);
    co_await std::move(stylesWrite);
    Q_EMIT saved();
}

QCoro::Task<void> TagServiceV2::saveStyles() { co_await save(); }

void TagServiceV2::saveInBackground() {
    // A failure is logged and signalled by the save itself.
    auto running = save();
    Q_UNUSED(running);
}

void TagServiceV2::beginBatch() {
    inBatch_ = true;
    batchSavePending_ = false;
}

QCoro::Task<void> TagServiceV2::endBatch() {
    inBatch_ = false;
    if (!batchSavePending_) co_return;
    batchSavePending_ = false;
    co_await saveImpl();
}

QCoro::Task<void> TagServiceV2::saveInferenceCache() {
    if (!files_.write) co_return;
    const QByteArray text = json::dump(graph_.exportInferenceCache());
    const QString prefix = QStringLiteral("[TagServiceV2] Save inference cache error:");
    auto writing = writeKey(kCacheKey, text, prefix);
    co_await std::move(writing);
}

void TagServiceV2::saveInferenceCacheInBackground() {
    auto running = saveInferenceCache();
    Q_UNUSED(running);
}

void TagServiceV2::saveSuggestionsInBackground() {
    if (!files_.write) return;
    Json all = Json::object();
    Json s = Json::object();
    for (const auto& [noteId, list] : suggestions_) {
        Json arr = Json::array();
        for (const TagSuggestion& t : list) arr.push_back(t.toJson());
        tag_json::addNew(s, noteId, std::move(arr));
    }
    all["suggestions"] = std::move(s);
    Json r = Json::object();
    for (const auto& [noteId, map] : rejections_) {
        Json m = Json::object();
        for (const auto& [tagId, when] : map) tag_json::addNew(m, tagId, when);
        tag_json::addNew(r, noteId, std::move(m));
    }
    all["rejections"] = std::move(r);
    auto running = writeKey(kSuggestionsKey, json::dump(all), QStringLiteral("[TagServiceV2] Save suggestions error:"));
    Q_UNUSED(running);
}

void TagServiceV2::saveUsageInBackground() {
    if (!files_.write) return;
    Json all = Json::object();
    Json counts = Json::object();
    for (const auto& [tagId, n] : usageCounts_) tag_json::addNew(counts, tagId, n);
    all["counts"] = std::move(counts);
    all["recent"] = json::fromStringList(recentTags_);
    auto running = writeKey(kUsageKey, json::dump(all), QStringLiteral("[TagServiceV2] Save usage stats error:"));
    Q_UNUSED(running);
}

// ---------------------------------------------------------------- lookups

QStringList TagServiceV2::getParents(const QString& tagId) const {
    const TagNodePtr n = graph_.getNode(tagId);
    return n ? n->parents : QStringList();
}

QString TagServiceV2::displayNameFor(const QString& tagId) const {
    if (!isLoaded_) return tagId;
    const TagNodePtr n = graph_.getNode(tagId);
    return n ? n->name : tagId;
}

// ---------------------------------------------------------------- text to id

QString TagServiceV2::freeIdFor(const QString& text) const {
    if (!graph_.getNode(text)) return text;
    // The text is already the id of a tag that did not match by name (one in
    // the recycle bin, or one renamed since): that tag is kept as it is.
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1_%2").arg(text).arg(n);
        if (!graph_.getNode(candidate)) return candidate;
    }
}

QString TagServiceV2::createFromText(const QString& text) {
    const QString id = freeIdFor(text);
    TagNode node(id, text);
    node.createdAt = tag_clock::nowMs();
    graph_.addTag(node);
    saveInBackground();
    return id;
}

QString TagServiceV2::ensureTagSync(const QString& text) {
    for (const TagNodePtr& n : graph_.nodes()) {
        if (n->name == text) return n->tagId;
    }
    return createFromText(text);
}

QString TagServiceV2::resolveOrCreateTagId(const QString& text) {
    const QString lowered = text.toLower();
    for (const TagNodePtr& n : graph_.nodes()) {
        if (n->name.toLower() == lowered) return n->tagId;
    }
    return createFromText(text);
}

// ---------------------------------------------------------------- changes

QCoro::Task<TagNodePtr> TagServiceV2::createTag(QString name, QString tagId, QStringList parentIds) {
    for (const QString& p : parentIds) {
        if (!graph_.getNode(p)) {
            throw ArgumentError(QStringLiteral("Parent tag not found: ") + p, QStringLiteral("未找到父标签：") + p,
                                QStringLiteral("parent_not_found"));
        }
    }
    if (graph_.getNode(tagId)) {
        // Never replace a tag (live or in the recycle bin) that already has this id.
        throw ArgumentError(QStringLiteral("Tag already exists: ") + tagId, QStringLiteral("标签已存在：") + tagId,
                            QStringLiteral("tag_exists"));
    }
    TagNode node(tagId, name);
    node.parents = parentIds;
    node.parents.removeDuplicates();
    node.createdAt = tag_clock::nowMs();
    graph_.addTag(node);
    const CycleCheckResult check = graph_.validateNoCycles();
    if (check.hasCycle) {
        graph_.removeTag(tagId);
        const QString path =
            QLatin1Char('[') + check.cyclePath.value_or(QStringList()).join(QStringLiteral(", ")) + QLatin1Char(']');
        throw StateError(QStringLiteral("Creating tag would cause cycle: ") + path,
                         QStringLiteral("创建该标签会形成循环：") + path, QStringLiteral("cycle"));
    }
    co_await save();
    postUpdate(TagUpdateEvent::tagCreated(tagId));
    co_return graph_.getNode(tagId);
}

QCoro::Task<void> TagServiceV2::renameTag(QString tagId, QString newName) {
    const TagNodePtr n = graph_.getNode(tagId);
    if (!n) {
        throw ArgumentError(QStringLiteral("Tag not found: ") + tagId, QStringLiteral("未找到标签：") + tagId,
                            QStringLiteral("tag_not_found"));
    }
    n->name = newName;
    co_await save();
    postUpdate(TagUpdateEvent::tagUpdated(tagId));
}

QCoro::Task<void> TagServiceV2::updateTagDescription(QString tagId, std::optional<QString> description) {
    const TagNodePtr n = graph_.getNode(tagId);
    if (!n) co_return;
    // Changes cannot clear a field, and none must remove the description.
    TagNode updated = *n;
    updated.description = description;
    graph_.updateNode(tagId, updated);
    co_await save();
    postUpdate(TagUpdateEvent::tagUpdated(tagId));
}

QCoro::Task<void> TagServiceV2::updateTagAliases(QString tagId, QStringList aliases) {
    const TagNodePtr n = graph_.getNode(tagId);
    if (!n) co_return;
    TagNode::Changes c;
    c.aliases = aliases;
    graph_.updateNode(tagId, n->copyWith(c));
    co_await save();
    postUpdate(TagUpdateEvent::tagUpdated(tagId));
}

QCoro::Task<bool> TagServiceV2::deleteTag(QString tagId, bool force) {
    if (removeTagFromNotes) {
        auto remover = removeTagFromNotes;
        auto removing = remover(tagId);
        const TagRemovalResult result = co_await std::move(removing);
        if (result.failedCount > 0 && !force) co_return false;
    }
    graph_.softDeleteTag(tagId);
    co_await save();
    postUpdate(TagUpdateEvent::tagDeleted(tagId));
    co_return true;
}

QCoro::Task<void> TagServiceV2::restoreTag(QString tagId) {
    graph_.restoreTag(tagId);
    co_await save();
    postUpdate(TagUpdateEvent::tagCreated(tagId));
}

QCoro::Task<void> TagServiceV2::permanentlyDeleteTag(QString tagId) {
    graph_.permanentlyDeleteTag(tagId);
    styleRegistry_.remove(tagId);
    co_await save();
    postUpdate(TagUpdateEvent::tagDeleted(tagId));
}

QCoro::Task<void> TagServiceV2::emptyRecycleBin() {
    QStringList removed;
    for (const TagNodePtr& n : graph_.deletedNodes()) {
        styleRegistry_.remove(n->tagId);
        removed.append(n->tagId);
    }
    graph_.emptyRecycleBin();
    co_await save();
    for (const QString& id : removed) postUpdate(TagUpdateEvent::tagDeleted(id));
}

QCoro::Task<void> TagServiceV2::addParent(QString childId, QString parentId) {
    if (const std::optional<QString> refused = graph_.addParent(childId, parentId)) {
        throw refusal(*refused);
    }
    co_await save();
    postUpdate(TagUpdateEvent::tagUpdated(childId));
}

QCoro::Task<void> TagServiceV2::removeParent(QString childId, QString parentId) {
    graph_.removeParent(childId, parentId);
    co_await save();
    postUpdate(TagUpdateEvent::tagUpdated(childId));
}

QCoro::Task<void> TagServiceV2::confirmInferredEdge(QString childId, QString parentId) {
    if (const std::optional<QString> refused = graph_.confirmInferredEdge(childId, parentId)) {
        throw refusal(*refused);
    }
    co_await save();
    co_await saveInferenceCache();
    postUpdate(TagUpdateEvent::tagUpdated(childId));
}

QCoro::Task<void> TagServiceV2::blockInferredEdge(QString childId, QString parentId) {
    graph_.blockEdge(childId, parentId);
    co_await save();
    co_await saveInferenceCache();
    postUpdate(TagUpdateEvent::tagUpdated(childId));
}

QCoro::Task<void> TagServiceV2::setStyle(QString tagId, TagStyle style) {
    styleRegistry_.registerStyle(tagId, style);
    co_await save();
    postUpdate(TagUpdateEvent::styleUpdated(tagId));
}

QCoro::Task<void> TagServiceV2::markTagUsed(QString tagId) {
    const TagNodePtr n = graph_.getNode(tagId);
    if (!n) co_return;
    TagNode::Changes c;
    c.lastUsedAt = tag_clock::nowMs();
    graph_.updateNode(tagId, n->copyWith(c));
    co_await save();
}

void TagServiceV2::inferHierarchyFromNotes(const OrderedMap<QString, QStringList>& noteTags) {
    graph_.rebuildCounts(noteTags);
    graph_.recomputeInference();
    saveInBackground();
    saveInferenceCacheInBackground();
}

void TagServiceV2::notifyTagsChanged(const TagsChangedEvent& event) {
    post([this, event] { Q_EMIT tagsChanged(event); });
    postUpdate(TagUpdateEvent::tagUpdated(event.noteId));
}

QColor TagServiceV2::parseHex(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char('#'));
    s = s.toUpper();
    if (s.size() == 6) s.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong v = s.toULongLong(&ok, 16);
    if (!ok || s.isEmpty()) return tag_color::grey();
    return QColor::fromRgba(static_cast<QRgb>(v & 0xFFFFFFFFull));
}

// ---------------------------------------------------------------- styles

TagStyle TagServiceV2::getStyle(const QString& tagId) const {
    const TagNodePtr n = graph_.getNode(tagId);
    std::optional<QString> parent;
    std::optional<QString> name;
    if (n) {
        name = n->name;
        if (!n->parents.isEmpty()) parent = n->parents.first();
    }
    return styleRegistry_.getStyle(tagId, parent, name);
}

// ---------------------------------------------------------------- usage

void TagServiceV2::recordTagUsage(const QString& tagId) {
    if (tagId.isEmpty()) return;
    usageCounts_[tagId] += 1;
    recentTags_.removeAll(tagId);
    recentTags_.prepend(tagId);
    if (recentTags_.size() > kRecentLimit) recentTags_.resize(kRecentLimit);
    saveUsageInBackground();
}

QStringList TagServiceV2::getHotTags(int n) const {
    QList<std::pair<QString, qint64>> entries;
    for (const auto& [id, count] : usageCounts_) entries.append({id, count});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList out;
    for (qsizetype i = 0; i < entries.size() && i < n; ++i) out.append(entries[i].first);
    return out;
}

QList<TagNodePtr> TagServiceV2::getRecentlyUsedTags() const {
    QList<TagNodePtr> used;
    for (const TagNodePtr& n : graph_.nodes()) {
        if (n->lastUsedAt) used.append(n);
    }
    std::stable_sort(used.begin(), used.end(),
                     [](const TagNodePtr& a, const TagNodePtr& b) { return *a->lastUsedAt > *b->lastUsedAt; });
    if (used.size() > 10) used.resize(10);
    return used;
}

OrderedMap<QString, int> TagServiceV2::getTagNoteCounts(const QList<TaggedNote>& notes) const {
    OrderedMap<QString, int> counts;
    for (const TaggedNote& note : notes) {
        QStringList tags;
        try {
            tags = note.tags ? note.tags() : QStringList();
        } catch (const std::exception& e) {
            qDebug().noquote() << "[TagServiceV2] Skipping a note whose tags cannot be read:" << note.path << e.what();
            continue;
        }
        for (const QString& t : tags) counts[t] += 1;
    }
    return counts;
}

// ---------------------------------------------------------------- suggestions

QList<std::shared_ptr<TagRecommendationProvider>> TagServiceV2::recommendProviders() {
    if (!providersCreated_) {
        providersCreated_ = true;
        recommendProviders_.append(std::make_shared<RuleBasedProvider>(*this));
        if (aiFactory()) {
            if (auto ai = aiFactory()(*this)) recommendProviders_.append(ai);
        }
    }
    return recommendProviders_;
}

void TagServiceV2::setRecommendProviders(QList<std::shared_ptr<TagRecommendationProvider>> providers) {
    providersCreated_ = true;
    recommendProviders_ = std::move(providers);
}

void TagServiceV2::setAiProviderFactory(ProviderFactory factory) { aiFactory() = std::move(factory); }

QCoro::Task<QList<TagRecommendation>> TagServiceV2::getRecommendations(QString content, QStringList currentTagIds,
                                                                       QString noteId, QString title,
                                                                       bool autoProcess, bool askedOnOpenNote) {
    QList<TagRecommendation> all;
    const QList<std::shared_ptr<TagRecommendationProvider>> providers = recommendProviders();
    const bool rulesOnly = !askedOnOpenNote && dts::isProtectedNote(noteProtected_, noteId);
    for (const std::shared_ptr<TagRecommendationProvider>& provider : providers) {
        if (rulesOnly && provider->providerId() == QLatin1String("ai")) continue;
        try {
            auto asking = provider->suggest(content, currentTagIds, title);
            const QList<TagRecommendation> got = co_await std::move(asking);
            all += got;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[TagServiceV2] Provider" << provider->providerId() << "error:" << e.what();
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const TagRecommendation& a, const TagRecommendation& b) {
        return a.confidence > b.confidence;
    });
    QList<TagRecommendation> ai;
    QList<TagRecommendation> other;
    QSet<QString> aiIds;
    QSet<QString> otherIds;
    for (const TagRecommendation& r : all) {
        if (r.source == QLatin1String("ai")) {
            if (!aiIds.contains(r.tagId)) {
                aiIds.insert(r.tagId);
                ai.append(r);
            }
        } else if (!otherIds.contains(r.tagId)) {
            otherIds.insert(r.tagId);
            other.append(r);
        }
    }
    for (TagRecommendation& r : other) {
        if (aiIds.contains(r.tagId)) {
            r.source = QStringLiteral("ai");
            r.createdAt = tag_clock::now();
        }
    }
    ai.removeIf([&](const TagRecommendation& r) { return otherIds.contains(r.tagId); });

    QList<TagRecommendation> merged;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < other.size() || j < ai.size()) {
        for (int k = 0; k < 2 && i < other.size(); ++k) merged.append(other[i++]);
        if (j < ai.size()) merged.append(ai[j++]);
    }

    if (autoProcess) {
        for (const TagRecommendation& r : merged) {
            if (!(r.confidence >= 0.5)) continue;
            TagSuggestion s;
            s.tagId = r.tagId;
            s.suggestedName = r.suggestedName;
            s.confidence = r.confidence;
            s.source = r.source;
            s.evidence = r.metadataText();
            s.state = TagSuggestionState::proposed;
            s.proposedAt = r.createdAt.isValid() ? r.createdAt.toMSecsSinceEpoch() : tag_clock::nowMs();
            processSuggestion(noteId, s);
        }
    }
    co_return merged;
}

void TagServiceV2::cleanExpiredRejections() {
    const qint64 cutoff = tag_clock::nowMs() - kRejectionCooldownMs;
    qsizetype removed = 0;
    for (auto& [noteId, map] : rejections_) {
        removed += map.removeIf([&](const QString&, qint64 when) { return when < cutoff; });
    }
    rejections_.removeIf([](const QString&, const OrderedMap<QString, qint64>& m) { return m.isEmpty(); });
    if (removed > 0) qDebug("[TagServiceV2] Cleaned %lld expired rejections", static_cast<long long>(removed));
}

std::optional<qint64> TagServiceV2::rejectionTime(const QString& noteId, const QString& tagId) const {
    const OrderedMap<QString, qint64>* map = rejections_.find(noteId);
    if (!map) return std::nullopt;
    const qint64* when = map->find(tagId);
    return when ? std::optional<qint64>(*when) : std::nullopt;
}

void TagServiceV2::processSuggestion(const QString& noteId, const TagSuggestion& suggestion) {
    cleanExpiredRejections();
    if (const std::optional<qint64> rejectedAt = rejectionTime(noteId, suggestion.tagId)) {
        const qint64 days = (tag_clock::nowMs() - *rejectedAt) / 86400000;
        if (days < 7) {
            qDebug().noquote() << "[Tags] Suggestion" << suggestion.tagId << "in rejection cooldown";
            return;
        }
    }
    QList<TagSuggestion>& list = suggestions_[noteId];
    for (TagSuggestion& existing : list) {
        if (existing.tagId != suggestion.tagId) continue;
        if (existing.state == TagSuggestionState::proposed) {
            existing.confidence = suggestion.confidence;
            // A decision on a proposed suggestion is kept as that decision.
            if (suggestion.state != TagSuggestionState::proposed) {
                existing.state = suggestion.state;
                existing.decidedAt = suggestion.decidedAt ? suggestion.decidedAt : std::optional<qint64>(tag_clock::nowMs());
                saveSuggestionsInBackground();
                post([this] { Q_EMIT suggestionsChanged(SuggestionsChangedEvent{}); });
            }
            return;
        }
        existing.state = TagSuggestionState::superseded;
        existing.supersededBy = suggestion.tagId;
        break;
    }
    list.append(suggestion);
    saveSuggestionsInBackground();
    post([this] { Q_EMIT suggestionsChanged(SuggestionsChangedEvent{}); });
}

void TagServiceV2::rejectSuggestion(const QString& noteId, const QString& tagId) {
    QList<TagSuggestion>* list = suggestions_.find(noteId);
    if (!list) return;
    for (TagSuggestion& s : *list) {
        if (s.tagId != tagId) continue;
        const qint64 now = tag_clock::nowMs();
        s.state = TagSuggestionState::rejected;
        s.decidedAt = now;
        rejections_[noteId].insert(tagId, now);
        saveSuggestionsInBackground();
        post([this] { Q_EMIT suggestionsChanged(SuggestionsChangedEvent{}); });
        postUpdate(TagUpdateEvent::suggestionDismissed(tagId));
        return;
    }
}

QList<TagSuggestion> TagServiceV2::getPendingSuggestions(const QString& noteId) const {
    QList<TagSuggestion> out;
    for (const TagSuggestion& s : suggestions_.value(noteId)) {
        if (s.state == TagSuggestionState::proposed) out.append(s);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const TagSuggestion& a, const TagSuggestion& b) { return a.confidence > b.confidence; });
    return out;
}
