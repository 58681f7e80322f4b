#pragma once
// Tag files held in memory for the tag benchmarks: the store reads and writes
// them as it would the vault's, with no disk in the measure.
#include "core/tags/tag_files.h"

#include <QtCore/QHash>

#include <memory>

inline TagFiles memoryTagFiles() {
    auto files = std::make_shared<QHash<QString, QByteArray>>();
    TagFiles f;
    f.read = [files](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        auto held = files;
        if (!held->contains(key)) co_return std::nullopt;
        co_return held->value(key);
    };
    f.write = [files](QString key, QByteArray text) -> QCoro::Task<void> {
        auto held = files;
        held->insert(key, text);
        co_return;
    };
    f.setAside = [](QString, QByteArray) {};
    f.readLegacyStyles = []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    return f;
}
