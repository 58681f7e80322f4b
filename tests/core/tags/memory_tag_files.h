#pragma once
// Tag files held in memory, with write counts and injectable write failures.
#include "core/tags/tag_files.h"
#include "utils/errors.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <memory>

struct MemoryTagFiles {
    struct State {
        QHash<QString, QByteArray> files;
        QHash<QString, int> writes;
        QSet<QString> failingKeys;
        QHash<QString, QByteArray> setAside;
        std::optional<QByteArray> legacyStyles;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    TagFiles functions() const {
        TagFiles f;
        auto st = state;
        f.read = [st](QString key) -> QCoro::Task<std::optional<QByteArray>> {
            auto s = st;
            if (!s->files.contains(key)) co_return std::nullopt;
            co_return s->files.value(key);
        };
        f.write = [st](QString key, QByteArray text) -> QCoro::Task<void> {
            auto s = st;
            if (s->failingKeys.contains(key)) {
                throw IoError(QStringLiteral("disk full"), QStringLiteral("磁盘已满"), QStringLiteral("write_failed"));
            }
            s->files.insert(key, text);
            s->writes[key] += 1;
            co_return;
        };
        f.setAside = [st](QString key, QByteArray bytes) { st->setAside.insert(key, bytes); };
        f.readLegacyStyles = [st]() -> QCoro::Task<std::optional<QByteArray>> {
            auto s = st;
            co_return s->legacyStyles;
        };
        return f;
    }
    QByteArray file(const QString& key) const { return state->files.value(key); }
    int writes(const QString& key) const { return state->writes.value(key); }
    int totalWrites() const {
        int n = 0;
        for (int w : state->writes) n += w;
        return n;
    }
};
