#include "core/knowledge/knowledge_reply.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

#include <cmath>
#include <limits>

namespace knowledge {

QList<Json> parseJsonArray(const QString& reply) {
    const QString trimmed = reply.trimmed();
    QString body;
    if (trimmed.startsWith(QLatin1Char('['))) {
        body = trimmed;
    } else {
        static const QRegularExpression fence(QStringLiteral("```(?:json)?\\s*\\n?([\\s\\S]*?)\\n?```"));
        const QRegularExpressionMatch m = fence.match(trimmed);
        if (m.hasMatch()) {
            body = m.captured(1).trimmed();
        } else {
            const qsizetype first = trimmed.indexOf(QLatin1Char('['));
            const qsizetype last = trimmed.lastIndexOf(QLatin1Char(']'));
            if (first < 0 || last < 0 || first >= last) return {};
            body = trimmed.mid(first, last - first + 1);
        }
    }
    const std::optional<Json> value = json::parse(body);
    if (!value || !value->is_array()) {
        qDebug().noquote() << "[KnowledgeSuggestionEngine] JSON parse failed:" << (value ? "not a list" : "invalid JSON");
        return {};
    }
    QList<Json> out;
    for (const Json& e : *value) {
        if (e.is_object()) out << e;
    }
    return out;
}

std::optional<qint64> parseIntText(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty()) return std::nullopt;
    for (const QChar c : t) {
        const bool ok = base == 10 ? (c >= u'0' && c <= u'9') : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!ok) return std::nullopt;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, base);
    if (!ok) return std::nullopt;
    return negative ? -v : v;
}

std::optional<qint64> extractInt(const Json& object, std::initializer_list<const char*> keys) {
    if (!object.is_object()) return std::nullopt;
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it == object.end()) continue;
        if (it->is_number_integer()) return it->get<qint64>();
        if (it->is_number_float()) {
            const double d = std::trunc(it->get<double>());
            // A huge or non-finite number names no note.
            if (std::isfinite(d) && std::fabs(d) < 9.0e15) return qint64(d);
            continue;
        }
        if (it->is_string()) {
            if (std::optional<qint64> v = parseIntText(json::toQ(it->get<std::string>()))) return v;
        }
    }
    return std::nullopt;
}

}  // namespace knowledge
