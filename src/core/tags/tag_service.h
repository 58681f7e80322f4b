#pragma once
// The tag store of the open vault: the tag graph with its inference state, the
// tag styles, usage statistics, per-note suggestions with their rejection
// cooldown and the recommendation providers. It owns the vault's tag files,
// loads them when a vault opens, writes them after every change and announces
// changes on three signals (delivered queued, after the posting code's next
// await or its end).
#include "models/note_tags.h"
#include "utils/ordered_map.h"
#include "core/tags/tag_events.h"
#include "core/tags/tag_files.h"
#include "core/tags/tag_graph.h"
#include "core/tags/tag_recommendation.h"
#include "core/tags/tag_style_registry.h"
#include "core/tags/tag_suggestion.h"
#include "core/tags/tagged_note.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPair>

#include "models/tag_lookup.h"

#include <functional>
#include <memory>
#include <optional>

class TagDomainService;

class TagServiceV2 : public QObject, public TagLookup {
    Q_OBJECT
public:
    static TagServiceV2& instance();
    // Replaces the application-wide store (tests, tools); null restores the default.
    static void setInstance(TagServiceV2* store);

    // A separate store (tests, tools); the application uses instance().
    explicit TagServiceV2(QObject* parent = nullptr);
    ~TagServiceV2() override;

    // ---- Lifecycle and persistence ----
    bool isLoaded() const { return isLoaded_; }
    // Loads the tag files of a vault folder; nothing of the previous vault survives.
    QCoro::Task<void> loadForVault(QString vaultFolder);
    // The same over given file functions.
    QCoro::Task<void> loadWithFiles(TagFiles files);
    // Drops the open vault's tags, styles, usage, suggestions, domains and file
    // functions (on closing a vault).
    void unloadVault();
    // The common save of graph and styles. Throws IoError when a write failed.
    QCoro::Task<void> saveStyles();
    TagGraph& graph() { return graph_; }
    const TagGraph& graph() const { return graph_; }
    void beginBatch();
    QCoro::Task<void> endBatch();
    QCoro::Task<void> saveInferenceCache();
    QCoro::Task<void> loadInferenceCache();

    // Installed by the home page after the load that opens a vault.
    std::function<QCoro::Task<TagRemovalResult>(QString tagId)> removeTagFromNotes;
    std::function<QCoro::Task<int>(QString oldTagId, QString newTagId)> renameTagInNotes;
    // Folds tags into a target on the given notes; throws when nothing could be written.
    std::function<QCoro::Task<int>(QStringList noteIds, QStringList sources, QString target)> mergeTagsInNotes;
    // Note id to the tags it gains; throws as the merge does. `progress`
    // hears each stored document rewritten (done, of how many).
    std::function<QCoro::Task<int>(QList<QPair<QString, QStringList>> additions, std::function<void(int, int)> progress)>
        addTagsToNotes;

    // ---- Lookups ----
    TagNodePtr getTag(const QString& tagId) const { return graph_.getNode(tagId); }
    QList<TagNodePtr> allTags() const { return graph_.nodes(); }
    QStringList getChildren(const QString& tagId) const { return graph_.getChildren(tagId); }
    QStringList getParents(const QString& tagId) const;
    QStringList getAncestors(const QString& tagId) const { return graph_.getAncestors(tagId); }
    QList<TagNodePtr> getDeletedTags() const { return graph_.deletedNodes(); }
    int pendingInferredCount() const { return graph_.pendingInferredCount(); }
    // The name the notes display for a tag id: its name when known, else the id.
    QString displayNameFor(const QString& tagId) const;

    // ---- Text to tag id (synchronous; a created tag is saved in the background) ----
    QString ensureTagSync(const QString& text) override;
    QString resolveOrCreateTagId(const QString& text) override;
    // The name of a live tag (what the note model shows for an id).
    std::optional<QString> tagName(const QString& tagId) const override;

    // ---- Changing operations (complete after their save) ----
    QCoro::Task<TagNodePtr> createTag(QString name, QString tagId, QStringList parentIds = {});
    QCoro::Task<void> renameTag(QString tagId, QString newName);
    // None removes the description.
    QCoro::Task<void> updateTagDescription(QString tagId, std::optional<QString> description);
    QCoro::Task<void> updateTagAliases(QString tagId, QStringList aliases);
    QCoro::Task<bool> deleteTag(QString tagId, bool force = false);
    QCoro::Task<void> restoreTag(QString tagId);
    QCoro::Task<void> permanentlyDeleteTag(QString tagId);
    QCoro::Task<void> emptyRecycleBin();
    QCoro::Task<void> addParent(QString childId, QString parentId);
    QCoro::Task<void> removeParent(QString childId, QString parentId);
    QCoro::Task<void> confirmInferredEdge(QString childId, QString parentId);
    QCoro::Task<void> blockInferredEdge(QString childId, QString parentId);
    QCoro::Task<void> setStyle(QString tagId, TagStyle style);
    QCoro::Task<void> markTagUsed(QString tagId);

    // Note id to the tags the note displays.
    void inferHierarchyFromNotes(const OrderedMap<QString, QStringList>& noteTags);
    void notifyTagsChanged(const TagsChangedEvent& event);
    // "#RRGGBB" (opaque) or "#AARRGGBB"; grey FF9E9E9E when not hexadecimal.
    static QColor parseHex(const QString& text);

    // ---- Styles ----
    TagStyle getStyle(const QString& tagId) const;
    OrderedMap<QString, TagStyle> tagStyles() const { return styleRegistry_.all(); }

    // ---- Usage ----
    void recordTagUsage(const QString& tagId);
    qint64 getTagUsageCount(const QString& tagId) const { return usageCounts_.value(tagId, 0); }
    QStringList getHotTags(int n) const;
    QStringList getRecentTags(int n) const { return recentTags_.mid(0, n); }
    QList<TagNodePtr> getRecentlyUsedTags() const;
    OrderedMap<QString, int> getTagNoteCounts(const QList<TaggedNote>& notes) const;

    // ---- Suggestions and recommendations ----
    // A note behind a password of its own goes to the language model only
    // when the user asked for it on the note they have open
    // (`askedOnOpenNote`); otherwise only the rules answer for it.
    QCoro::Task<QList<TagRecommendation>> getRecommendations(QString content, QStringList currentTagIds, QString noteId,
                                                             QString title, bool autoProcess = true,
                                                             bool askedOnOpenNote = false);
    // Whether a note is behind a password of its own; by default its index
    // record in the open vault says so.
    void setNoteProtection(std::function<bool(const QString& noteId)> isProtected) { noteProtected_ = std::move(isProtected); }
    void processSuggestion(const QString& noteId, const TagSuggestion& suggestion);
    void rejectSuggestion(const QString& noteId, const QString& tagId);
    QList<TagSuggestion> getPendingSuggestions(const QString& noteId) const;
    QList<TagSuggestion> allSuggestions(const QString& noteId) const { return suggestions_.value(noteId); }
    std::optional<qint64> rejectionTime(const QString& noteId, const QString& tagId) const;

    // The providers, created on first use: the rule-based one, then the AI one
    // when its factory is installed.
    QList<std::shared_ptr<TagRecommendationProvider>> recommendProviders();
    void setRecommendProviders(QList<std::shared_ptr<TagRecommendationProvider>> providers);
    using ProviderFactory = std::function<std::shared_ptr<TagRecommendationProvider>(TagServiceV2&)>;
    static void setAiProviderFactory(ProviderFactory factory);

    // The domain store loaded with this store's files (the single instance by default).
    void setDomainService(TagDomainService* domains) { domains_ = domains; }

    static constexpr qint64 kRejectionCooldownMs = 604800000;  // 7 days
    static constexpr int kRecentLimit = 50;

Q_SIGNALS:
    void updates(const TagUpdateEvent& event);
    void tagsChanged(const TagsChangedEvent& event);
    void suggestionsChanged(const SuggestionsChangedEvent& event);
    // A write of a tag file failed; `message` is in the interface language.
    void saveFailed(const QString& fileKey, const QString& message);
    // The tag graph and styles were written after a change made here.
    void saved();
    // The store now holds another vault's tags, or none.
    void vaultChanged();

private:
    void resetVaultState();
    void post(std::function<void()> emitFn);
    void postUpdate(const TagUpdateEvent& e);
    QString createFromText(const QString& text);
    QString freeIdFor(const QString& text) const;

    // Reads a key; on a damaged text, keeps a copy before anything overwrites it.
    QCoro::Task<std::optional<QByteArray>> readKey(QString key);
    void setAside(const QString& key, const std::optional<QByteArray>& bytes);
    QCoro::Task<void> loadGraphAndStyles(quint64 generation);
    QCoro::Task<void> loadSuggestions(quint64 generation);
    QCoro::Task<void> loadUsageStats(quint64 generation);
    QCoro::Task<void> tryMigrateLegacyStyles(quint64 generation);

    QCoro::Task<void> save();
    QCoro::Task<void> saveImpl();
    QCoro::Task<void> writeKey(QString key, QByteArray text, QString logPrefix);
    void saveInBackground();
    void saveSuggestionsInBackground();
    void saveUsageInBackground();
    void saveInferenceCacheInBackground();
    void cleanExpiredRejections();

    TagGraph graph_;
    TagStyleRegistry styleRegistry_;
    TagFiles files_;
    OrderedMap<QString, qint64> usageCounts_;
    QStringList recentTags_;
    QList<std::shared_ptr<TagRecommendationProvider>> recommendProviders_;
    std::function<bool(const QString&)> noteProtected_;
    bool providersCreated_ = false;
    bool isLoaded_ = false;
    bool inBatch_ = false;
    bool batchSavePending_ = false;
    OrderedMap<QString, QList<TagSuggestion>> suggestions_;
    OrderedMap<QString, OrderedMap<QString, qint64>> rejections_;
    TagDomainService* domains_;
    // Bumped by every load and unload: a load overtaken by another stops.
    quint64 loadGeneration_ = 0;
};
