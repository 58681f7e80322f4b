#pragma once
// The rich side of the editor's last copy, kept in memory beside the plain
// text that went to the system clipboard: the copied blocks in draft form and
// the bytes of the pictures and attachments they name. A paste of the same
// text (white space at the ends aside) gets the blocks back. It may hold
// decrypted content, so it is emptied when the vault locks or changes.
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

class InternalRichClipboard {
public:
    struct Entry {
        QString plainText;
        std::optional<QString> sourceNoteId;
        QHash<QString, QByteArray> resourceBytes;
        // {"root": [ids], "blocks": {id: block}}; none when no block was written.
        std::optional<Json> draftDoc;
    };

    static void store(Entry entry);
    static void clear();
    static bool matches(const QString& clipboardText);
    // A deep copy the caller may change freely.
    static std::optional<Json> getDraftDoc(const QString& clipboardText);
    static std::optional<QHash<QString, QByteArray>> getResourceBytes(const QString& clipboardText);
    static std::optional<QString> sourceNoteId();

    static Json deepCopyDoc(const Json& doc);
};
