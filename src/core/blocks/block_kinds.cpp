#include "core/blocks/block_kinds.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace blocks {

QString blockTypeIdOf(const docedit::DocumentNode& node) {
    const docedit::AttributionPtr a = node.metaAttribution(QStringLiteral("blockType"));
    return a ? a->id() : QString();
}

QString qvBlockTypeOf(const docedit::DocumentNode& node) {
    const QVariant v = node.meta(QStringLiteral("qvBlockType"));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

namespace detail_block_kinds {

// The blanks of \s and String.trim on the web platform.
bool isWebSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

QString webTrimmed(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && isWebSpace(s.at(a).unicode())) ++a;
    while (b > a && isWebSpace(s.at(b - 1).unicode())) --b;
    return s.mid(a, b - a);
}

}  // namespace detail_block_kinds

bool isRuleLine(const QString& text) {
    const QString t = detail_block_kinds::webTrimmed(text == kZeroWidthSpace ? QString() : text);
    static const QRegularExpression kRule(QStringLiteral(
        "^[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*"
        "(?:-{3,}|\\*{3,}|_{3,})"
        "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*$"));
    return kRule.match(t).hasMatch();
}

bool isRuleParagraph(const docedit::DocumentNode& node) {
    const auto* p = dynamic_cast<const docedit::ParagraphNode*>(&node);
    if (!p) return false;
    if (qvBlockTypeOf(node) == QLatin1String("hr")) return true;
    const QString& text = p->text().text();
    if (text != kZeroWidthSpace) {
        for (const auto& span : p->text().spans()) {
            if (span.attribution && span.attribution->id() == QLatin1String("hr_line")) return true;
        }
    }
    return isRuleLine(text);
}

std::optional<QString> codeBlockLanguageOf(const docedit::DocumentNode& node) {
    const QVariant v = node.meta(QStringLiteral("language"));
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

std::optional<QString> formatBytes(std::optional<qint64> bytes) {
    if (!bytes || *bytes < 0) return std::nullopt;
    const double n = double(*bytes);
    if (*bytes >= (qint64(1) << 30)) return QString::number(n / double(qint64(1) << 30), 'f', 2) + QStringLiteral(" GB");
    if (*bytes >= (qint64(1) << 20)) return QString::number(n / double(1 << 20), 'f', 2) + QStringLiteral(" MB");
    if (*bytes >= 1024) return QString::number(n / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(*bytes) + QStringLiteral(" B");
}

std::optional<qint64> assetSizeOf(const QVariantMap& metadata) {
    QVariant v = metadata.value(QStringLiteral("size_bytes"));
    if (!v.isValid() || v.isNull()) v = metadata.value(QStringLiteral("size"));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qint64 n = v.toLongLong();
        return n < 0 ? std::nullopt : std::optional<qint64>(n);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d < 0) return std::nullopt;
        return qint64(d);
    }
    default: return std::nullopt;
    }
}

AssetIcon assetIconFor(const QString& displayName) {
    const QString n = displayName.toLower();
    auto ends = [&n](std::initializer_list<const char*> endings) {
        for (const char* e : endings) {
            if (n.endsWith(QLatin1String(e))) return true;
        }
        return false;
    };
    if (ends({".pdf"})) return AssetIcon::pdf;
    if (ends({".zip", ".7z", ".rar"})) return AssetIcon::archive;
    if (ends({".mp3", ".wav", ".m4a"})) return AssetIcon::audio;
    if (ends({".mp4", ".mov", ".mkv"})) return AssetIcon::movie;
    return AssetIcon::attachment;
}

QString inlineMathSource(const QString& latex) {
    const QString t = latex.trimmed();
    if (t.size() >= 4 && t.startsWith(QLatin1String("$$")) && t.endsWith(QLatin1String("$$"))) return t.mid(2, t.size() - 4);
    if (t.size() >= 2 && t.startsWith(u'$') && t.endsWith(u'$')) return t.mid(1, t.size() - 2);
    return t;
}

}  // namespace blocks
