#include "import/markdown_importer.h"

#include <QtCore/QStringList>

MarkdownImporter& MarkdownImporter::instance() {
    static MarkdownImporter importer;
    return importer;
}

QString MarkdownImporter::stripFrontMatter(const QString& markdown) {
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().trimmed() != QLatin1String("---")) return markdown;
    qsizetype close = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] == QLatin1String("---") || lines[i] == QLatin1String("...")) {
            close = i;
            break;
        }
    }
    if (close < 0) return markdown;
    qsizetype start = close + 1;
    while (start < lines.size() && lines[start].isEmpty()) ++start;
    return lines.mid(start).join(QLatin1Char('\n'));
}

Json MarkdownImporter::markdownToBlocks(const QString& markdown) const {
    const std::string id = json::toStd(kRawBlockId);
    Json content = Json::object();
    content["raw_kind"] = "markdown";
    content["raw"] = json::toStd(stripFrontMatter(markdown));
    Json block = Json::object();
    block["id"] = id;
    block["type"] = "raw";
    block["content"] = std::move(content);
    block["attrs"] = Json::object();
    Json doc = Json::object();
    doc["root"] = Json::array({id});
    doc["blocks"] = Json::object();
    doc["blocks"][id] = std::move(block);
    return doc;
}
