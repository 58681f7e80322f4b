#include "import/embed_content_query.h"

#include "utils/bilingual.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace embed_query {

QString targetTitle(const QString& target) {
    const qsizetype hash = target.indexOf(QLatin1Char('#'));
    if (hash > 0) return target.left(hash).trimmed();
    return target.trimmed();
}

QString targetAnchor(const QString& target) {
    const qsizetype hash = target.indexOf(QLatin1Char('#'));
    if (hash <= 0) return {};
    QString anchor = target.mid(hash + 1).trimmed();
    if (anchor.startsWith(QLatin1Char('^'))) anchor.remove(0, 1);
    return anchor;
}

namespace {
QString blockText(const Json& block) {
    if (!block.is_object() || !block.contains("content") || !block["content"].is_object()) return {};
    const Json& content = block["content"];
    for (const char* key : {"text", "code"}) {
        if (content.contains(key) && content[key].is_string()) {
            const QString text = QString::fromStdString(content[key].get<std::string>());
            if (!text.isEmpty() || std::string(key) == "code") return text;
        }
    }
    return {};
}
}  // namespace

QString extractTextFromPrimaryJson(const Json& primary, const QString& anchor) {
    if (!primary.is_object() || !primary.contains("doc") || !primary["doc"].is_object()) return {};
    const Json& doc = primary["doc"];
    QList<const Json*> blocks;
    if (doc.contains("blocks")) {
        const Json& b = doc["blocks"];
        const bool ordered = b.is_object() && doc.contains("root") && doc["root"].is_array();
        if (ordered) {
            // The map keeps blocks in the order they were made; "root" is the note's order (moves change only it).
            for (const Json& id : doc["root"]) {
                if (!id.is_string()) continue;
                auto it = b.find(id.get_ref<const std::string&>());
                if (it != b.end()) blocks << &*it;
            }
        } else if (b.is_object() || b.is_array()) {
            for (const auto& item : b) blocks << &item;
        }
    }
    const QString wanted = anchor.toLower().trimmed();
    bool collecting = wanted.isEmpty();
    QString out;
    for (const Json* block : blocks) {
        const QString text = blockText(*block);
        if (!collecting) {
            const bool heading = block->is_object() && block->contains("type") && (*block)["type"].is_string() &&
                                 (*block)["type"].get<std::string>() == "heading";
            if (!heading || text.toLower().trimmed() != wanted) continue;
            collecting = true;
        }
        if (text.isEmpty()) continue;
        if (!out.isEmpty()) out += QLatin1Char('\n');
        out += text;
        if (out.size() > 600) break;
    }
    return out;
}

QString stripFrontMatter(const QString& text) {
    if (!text.startsWith(QLatin1String("---"))) return text;
    const qsizetype end = text.indexOf(QLatin1String("\n---"), 3);
    if (end <= 0) return text;
    return text.mid(end + 5).trimmed();
}

QString sliceMarkdownFromHeading(const QString& markdown, const QString& heading) {
    static const QRegularExpression line(QStringLiteral("^#{1,6}\\s+(.*)$"));
    const QString wanted = heading.trimmed().toLower();
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = line.match(lines[i]);
        if (m.hasMatch() && m.captured(1).trimmed().toLower() == wanted) return lines.mid(i).join(QLatin1Char('\n'));
    }
    return markdown;
}

QString previewSlice(const QString& text, const QString& anchor) {
    QString out = stripFrontMatter(text);
    if (!anchor.isEmpty()) {
        static const QRegularExpression marks(QStringLiteral("^#{1,6}\\s*"));
        const QString wanted = anchor.toLower();
        const QStringList lines = out.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            qsizetype start = 0;
            while (start < lines[i].size() && lines[i].at(start).isSpace()) ++start;
            const QString rest = lines[i].mid(start);
            if (!rest.startsWith(QLatin1Char('#'))) continue;
            if (QString(rest).remove(marks).trimmed().toLower() == wanted) {
                out = lines.mid(i).join(QLatin1Char('\n'));
                break;
            }
        }
    }
    if (out.size() > 500) out = out.left(500) + QStringLiteral("...");
    return out;
}

QString lockedPreviewText() {
    return bilingual(QStringLiteral("🔒 Note is encrypted, unlock to view"), QStringLiteral("🔒 笔记已加密，需要解锁后查看"));
}

}  // namespace embed_query
