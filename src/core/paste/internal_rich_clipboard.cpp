#include "core/paste/internal_rich_clipboard.h"

#include <QtCore/QMutex>

namespace detail_internal_rich_clipboard {

struct Store {
    QMutex mutex;
    std::optional<InternalRichClipboard::Entry> entry;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace detail_internal_rich_clipboard

void InternalRichClipboard::store(Entry entry) {
    auto& s = detail_internal_rich_clipboard::store();
    QMutexLocker lock(&s.mutex);
    s.entry = std::move(entry);
}

void InternalRichClipboard::clear() {
    auto& s = detail_internal_rich_clipboard::store();
    QMutexLocker lock(&s.mutex);
    s.entry.reset();
}

bool InternalRichClipboard::matches(const QString& clipboardText) {
    auto& s = detail_internal_rich_clipboard::store();
    QMutexLocker lock(&s.mutex);
    return s.entry && clipboardText.trimmed() == s.entry->plainText.trimmed();
}

std::optional<Json> InternalRichClipboard::getDraftDoc(const QString& clipboardText) {
    if (!matches(clipboardText)) return std::nullopt;
    auto& s = detail_internal_rich_clipboard::store();
    QMutexLocker lock(&s.mutex);
    if (!s.entry || !s.entry->draftDoc) return std::nullopt;
    return deepCopyDoc(*s.entry->draftDoc);
}

std::optional<QHash<QString, QByteArray>> InternalRichClipboard::getResourceBytes(const QString& clipboardText) {
    if (!matches(clipboardText)) return std::nullopt;
    auto& s = detail_internal_rich_clipboard::store();
    QMutexLocker lock(&s.mutex);
    if (!s.entry || s.entry->resourceBytes.isEmpty()) return std::nullopt;
    return s.entry->resourceBytes;
}

std::optional<QString> InternalRichClipboard::sourceNoteId() {
    auto& s = detail_internal_rich_clipboard::store();
    QMutexLocker lock(&s.mutex);
    return s.entry ? s.entry->sourceNoteId : std::nullopt;
}

Json InternalRichClipboard::deepCopyDoc(const Json& doc) {
    // Json values are copied by value, so a plain copy is already deep.
    Json out = Json::object();
    out["root"] = doc.contains("root") && doc["root"].is_array() ? doc["root"] : Json::array();
    out["blocks"] = doc.contains("blocks") && doc["blocks"].is_object() ? doc["blocks"] : Json::object();
    return out;
}
