#include "core/ai/chat/chat_replies.h"

#include <QtCore/QRegularExpression>

QList<ChatTitleSuggestion> parseTitleSuggestions(const QString& answer) {
    QString text = answer.trimmed();
    // The shortest fenced stretch, an optional "json" after the fence.
    static const QRegularExpression fenced(QStringLiteral("```(?:json)?\\s*([\\s\\S]*?)```"));
    if (text.contains(QStringLiteral("```"))) {
        const QRegularExpressionMatch m = fenced.match(text);
        if (m.hasMatch()) text = m.captured(1).trimmed();
    }
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && open < close) text = text.mid(open, close - open + 1);
    QList<ChatTitleSuggestion> out;
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_array()) return out;
    for (const Json& e : *parsed) {
        if (!e.is_object()) continue;
        const auto title = e.find("title");
        if (title == e.end() || !title->is_string()) continue;
        const QString t = json::toQ(title->get<std::string>());
        if (t.trimmed().isEmpty()) continue;
        const auto reason = e.find("reason");
        out << ChatTitleSuggestion{
            t, reason != e.end() && reason->is_string() ? json::toQ(reason->get<std::string>()) : QString()};
    }
    return out;
}

bool isCjkDominant(const QString& text) {
    if (text.isEmpty()) return true;
    int cjk = 0;
    int letters = 0;
    int seen = 0;
    for (const char32_t c : text.toUcs4()) {
        if (seen++ >= 500) break;
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3000 && c <= 0x303F)) {
            ++cjk;
        } else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) {
            ++letters;
        }
    }
    return cjk > letters;
}

bool isCjkText(const QString& text) {
    if (text.isEmpty()) return true;
    const QString head = text.left(200);
    int count = 0;
    for (const QChar ch : head) {
        const char16_t c = ch.unicode();
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3040 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) ||
            (c >= 0xAC00 && c <= 0xD7AF)) {
            ++count;
        }
    }
    return count * 10 > head.size();
}
