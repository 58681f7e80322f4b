#pragma once
// What an embed or reference card shows of another note, and the loader
// the editor hands its cards.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace blocks {

struct EmbedContent {
    QString title;
    QString text;
    // The note has its own password and its text could not be read.
    bool locked = false;
    bool operator==(const EmbedContent&) const = default;
};

// Takes the target as stored; nothing when no note matches. May throw.
using EmbedContentLoader = std::function<QCoro::Task<std::optional<EmbedContent>>(QString target)>;

// The first `maxChars` UTF-16 units and "..." when longer; never cuts a
// surrogate pair in two.
QString cutPreviewText(const QString& text, int maxChars);

}  // namespace blocks
