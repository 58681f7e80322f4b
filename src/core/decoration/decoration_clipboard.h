#pragma once
// One copied decoration: kept in this process, and on the system clipboard as
// "tessik-deco://" followed by its compact JSON, so another window or another
// run can paste it.
#include "models/decoration.h"

#include <QtCore/QString>

#include <optional>

class DecorationClipboard {
public:
    static inline const QString kScheme = QStringLiteral("tessik-deco://");

    static DecorationClipboard& instance();

    void copy(const Decoration& d);
    // The last copy of this run, read afresh; none before any copy.
    std::optional<Decoration> tryPaste() const;
    // The system clipboard's text when it is exactly the scheme and a
    // decoration object; anything else is none, without a message.
    std::optional<Decoration> tryPasteFromSystem() const;
    static std::optional<Decoration> decodeClipboardText(const QString& text);
    static QString encodeClipboardText(const Decoration& d);
    // A pasted copy as the note takes it: id "d-" + the time in microseconds
    // since the epoch, moved 24 right and 24 down.
    static Decoration placedPaste(const Decoration& d, qint64 epochMicros);
    void forgetForTests() { lastJson_.reset(); }

private:
    std::optional<Json> lastJson_;
};
