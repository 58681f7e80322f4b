#include "core/ai/writing/ai_write_back_service.h"

#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <atomic>

namespace tessik::detail_ai_write_back {

std::atomic<qint64> nidSequence{0};

QString defaultNid() {
    const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    return QStringLiteral("ai_%1_%2").arg(micros).arg(nidSequence.fetch_add(1));
}

Json draftOf(Json root, Json blocks) {
    Json doc = Json::object();
    doc["root"] = std::move(root);
    doc["blocks"] = std::move(blocks);
    Json d = Json::object();
    d["format"] = "qvnote.draft";
    d["schema_version"] = 1;
    d["payload_kind"] = "blocks_v1_sub";
    d["updated_at"] = QDateTime::currentMSecsSinceEpoch();
    d["doc"] = std::move(doc);
    return d;
}

Json paragraph(const QString& id, const QString& text) {
    Json b = Json::object();
    b["id"] = id.toStdString();
    b["type"] = "paragraph";
    b["content"] = Json{{"text", text.toStdString()}};
    return b;
}

QString emptyDraft() {
    const QString id = defaultNid();
    Json blocks = Json::object();
    blocks[id.toStdString()] = paragraph(id, QString());
    return json::dumpString(draftOf(Json::array({id.toStdString()}), std::move(blocks)));
}

}  // namespace tessik::detail_ai_write_back

QString AiWriteBackService::stripPreamble(const QString& text) {
    static const QRegularExpression preamble(
        QStringLiteral("^(?:here\\s+is\\s+(?:the\\s+)?(?:rewritten|translated|summarized|revised|simplified|explained|"
                       "improved|updated|new|my)\\s+(?:text|version|translation|summary|explanation|result|content)\\s*"
                       "[:：]|以下是(?:改写|翻译|摘要|总结|解释|修改|优化|处理)后?的?(?:文本|内容|结果|版本)\\s*[:：]?)"
                       "\\s*\\n+"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    const QRegularExpressionMatch m = preamble.match(out);
    if (m.hasMatch()) out.remove(m.capturedStart(), m.capturedLength());
    return out.trimmed();
}

bool AiWriteBackService::containsMarkdown(const QString& text) {
    using O = QRegularExpression;
    static const QList<QRegularExpression> tests{
        O(QStringLiteral("^#{1,6}\\s"), O::MultilineOption),
        O(QStringLiteral("^\\s*[-*+]\\s"), O::MultilineOption),
        O(QStringLiteral("^\\s*\\d+\\.\\s"), O::MultilineOption),
        O(QStringLiteral("^\\s*>\\s"), O::MultilineOption),
        O(QStringLiteral("```")),
        O(QStringLiteral("^\\s*\\|?\\s*:?-{3,}:?\\s*(\\|\\s*:?-{3,}:?\\s*)*\\|?\\s*$"), O::MultilineOption),
        O(QStringLiteral("\\$\\$.+?\\$\\$"), O::DotMatchesEverythingOption),
        O(QStringLiteral("\\*\\*.+?\\*\\*")),
        O(QStringLiteral("__.+?__")),
        O(QStringLiteral("\\[.+?\\]\\(.+?\\)")),
        O(QStringLiteral("^\\s*[-*]{3,}\\s*$"), O::MultilineOption),
    };
    for (const QRegularExpression& re : tests) {
        if (re.match(text).hasMatch()) return true;
    }
    return false;
}

QString AiWriteBackService::textToDraftJson(const QString& text, const std::function<QString()>& newNodeId) {
    using namespace tessik::detail_ai_write_back;
    const QString cleaned = stripPreamble(text.trimmed());
    if (cleaned.isEmpty()) return emptyDraft();
    Json root = Json::array();
    Json blocks = Json::object();
    if (containsMarkdown(cleaned)) {
        const QString id = newNodeId();
        Json b = Json::object();
        b["id"] = id.toStdString();
        b["type"] = "raw";
        b["content"] = Json{{"raw_kind", "markdown"}, {"raw", cleaned.toStdString()}};
        root.push_back(id.toStdString());
        blocks[id.toStdString()] = std::move(b);
        return json::dumpString(draftOf(std::move(root), std::move(blocks)));
    }
    static const QRegularExpression breaks(QStringLiteral("\n\n+"));
    QStringList pieces;
    for (const QString& p : cleaned.split(breaks)) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) pieces << t;
    }
    if (pieces.isEmpty()) return emptyDraft();
    for (QString piece : pieces) {
        const QString id = newNodeId();
        root.push_back(id.toStdString());
        blocks[id.toStdString()] = paragraph(id, piece.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    return json::dumpString(draftOf(std::move(root), std::move(blocks)));
}
