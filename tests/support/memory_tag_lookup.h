#pragma once
// A tag store in memory for tests of the note model and store: id -> name,
// registered as the current lookup while it lives.
#include "models/tag_lookup.h"

#include <QtCore/QList>
#include <QtCore/QPair>

class MemoryTagLookup : public TagLookup {
public:
    MemoryTagLookup() { TagLookup::setCurrent(this); }
    ~MemoryTagLookup() override { TagLookup::setCurrent(nullptr); }

    void add(const QString& id, const QString& name) { tags << qMakePair(id, name); }

    std::optional<QString> tagName(const QString& tagId) const override {
        for (const auto& t : tags) {
            if (t.first == tagId) return t.second;
        }
        return std::nullopt;
    }
    QString ensureTagSync(const QString& name) override { return find(name, Qt::CaseSensitive); }
    QString resolveOrCreateTagId(const QString& name) override { return find(name, Qt::CaseInsensitive); }

    QList<QPair<QString, QString>> tags;

private:
    QString find(const QString& name, Qt::CaseSensitivity cs) {
        for (const auto& t : tags) {
            if (t.second.compare(name, cs) == 0) return t.first;
        }
        add(name, name);
        return name;
    }
};
