#include "core/decoration/decoration_clipboard.h"

#include "platform/clipboard.h"
#include "utils/errors.h"

DecorationClipboard& DecorationClipboard::instance() {
    static DecorationClipboard clipboard;
    return clipboard;
}

QString DecorationClipboard::encodeClipboardText(const Decoration& d) {
    return kScheme + QString::fromUtf8(json::dump(d.toJson()));
}

void DecorationClipboard::copy(const Decoration& d) {
    lastJson_ = d.toJson();
    Clipboard::instance().setText(encodeClipboardText(d));
}

std::optional<Decoration> DecorationClipboard::tryPaste() const {
    if (!lastJson_) return std::nullopt;
    try {
        return Decoration::fromJson(Json(*lastJson_));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Decoration> DecorationClipboard::decodeClipboardText(const QString& text) {
    if (!text.startsWith(kScheme)) return std::nullopt;
    const std::optional<Json> value = json::parse(text.mid(kScheme.size()).toUtf8());
    if (!value || !value->is_object()) return std::nullopt;
    try {
        return Decoration::fromJson(*value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Decoration> DecorationClipboard::tryPasteFromSystem() const {
    return decodeClipboardText(Clipboard::instance().text());
}

Decoration DecorationClipboard::placedPaste(const Decoration& d, qint64 epochMicros) {
    const DecorationAnchor moved = d.anchor.copyWith({.dx = d.anchor.dx + 24, .dy = d.anchor.dy + 24});
    return d.copyWith({.id = QStringLiteral("d-") + QString::number(epochMicros), .anchor = moved});
}
