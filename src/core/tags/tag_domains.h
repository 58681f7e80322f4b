#pragma once
// Named groups of a vault's tags (tag domains) and their store, the vault file
// "tag_domains.json", read and written through the tag store's file functions.
#include "core/tags/tag_files.h"
#include "core/tags/tag_style.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

enum class DomainSource { ai, rule, user };
QString enumName(DomainSource s);
// "DomainSource.ai" and the like.
QString describe(DomainSource s);

struct TagDomain {
    QString id;
    QString label;
    QString labelEn;
    std::optional<QString> iconName;
    std::optional<quint32> colorLight;
    std::optional<quint32> colorDark;
    QStringList tagIds;
    DomainSource source = DomainSource::ai;
    double confidence = 0.8;
    qint64 sortOrder = 999;

    // The stored colour of the theme, else a palette pair chosen by the id.
    QColor resolveColor(Brightness brightness) const;
    // The Material Design icon name of `iconName`; "label_outline" by default.
    QString resolveIcon() const;

    Json toJson() const;
    static TagDomain fromJson(const Json& obj);

    // The palette of new domains: pair index to (light, dark).
    static ColorPair paletteAt(int index);
    static int paletteSize() { return 15; }
    // Deterministic across runs (FNV-1a over UTF-16 code units).
    static quint32 idHash(const QString& id);
};

class TagDomainService {
public:
    static TagDomainService& instance();
    TagDomainService() = default;

    // Keeps the two functions, empties the list and loads the vault's domains.
    // A file that cannot be decoded is handed to `setAside` before any save.
    QCoro::Task<void> loadForVault(TagFileWriter writer, TagFileReader reader, TagFileSetAside setAside = nullptr);
    // Forgets the vault: no domains and no file functions.
    void clear();

    // Sorted by sort order, ascending; equal orders keep their stored order.
    QList<TagDomain> domains() const { return domains_; }
    bool hasDomains() const { return !domains_.isEmpty(); }
    // Replaces the list and saves it. A failed write is raised after logging
    // (the new list stays in memory).
    QCoro::Task<void> setDomains(QList<TagDomain> domains);
    QSet<QString> uncategorizedTags(const QStringList& tagIds) const;

private:
    void sortDomains();

    QList<TagDomain> domains_;
    TagFileWriter writer_;
    TagFileReader reader_;
    // Bumped on every load and clear, so a load that finishes late for a vault
    // that is gone no longer fills the list.
    quint64 generation_ = 0;
};
