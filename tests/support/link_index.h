#pragma once
// A derived link index loaded from entries as a vault would have saved them,
// for tests of the views that list a note's links.
#include "core/derived/derived_service.h"
#include "support/coro.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace test_links {

// One link from `from` to `to`, optionally at a block and with its context.
inline Json entry(const QString& from, const QString& to, std::optional<QString> block = std::nullopt,
                  std::optional<QString> context = std::nullopt) {
    Json e = Json::object();
    e["note_id"] = json::toStd(from);
    e["updated_at"] = 1;
    e["target_note_id"] = json::toStd(to);
    if (block) e["target_block_id"] = json::toStd(*block);
    e["ref_id"] = json::toStd(from + QStringLiteral("-") + to);
    if (context) e["context"] = json::toStd(*context);
    return e;
}

// Binds the service to an index holding these links, keyed by target.
inline void load(DerivedService& derived, const QList<Json>& links) {
    Json saved = Json::object();
    saved["backlinks"] = Json::object();
    for (const Json& l : links) saved["backlinks"][l["target_note_id"].get<std::string>()].push_back(l);
    const QByteArray text = json::dump(saved);
    runSync(derived.init([text](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return text; },
                         []() -> QCoro::Task<QStringList> { co_return QStringList(); },
                         [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; },
                         [](QString, DerivedService::PartSource) -> QCoro::Task<void> { co_return; }));
}

}  // namespace test_links
