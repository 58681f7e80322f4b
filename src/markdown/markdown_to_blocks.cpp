#include "markdown/markdown_to_blocks.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QUuid>

namespace {

MarkdownToBlocks::Converter& registered() {
    static MarkdownToBlocks::Converter converter;
    return converter;
}

}  // namespace

MarkdownBlocksResult MarkdownToBlocks::convert(const QString& markdown, const WikiLinkResolver& resolver) {
    if (const Converter& c = registered()) return c(markdown, resolver);
    return plainParagraphs(markdown);
}

void MarkdownToBlocks::setConverter(Converter converter) { registered() = std::move(converter); }

MarkdownBlocksResult MarkdownToBlocks::plainParagraphs(const QString& markdown) {
    QString text = markdown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    static const QRegularExpression blankLines(QStringLiteral("\\n[ \\t]*\\n"));
    MarkdownBlocksResult out;
    for (const QString& part : text.split(blankLines)) {
        const QString paragraph = part.trimmed();
        if (paragraph.isEmpty()) continue;
        const std::string id = json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
        Json content = Json::object();
        content["text"] = json::toStd(paragraph);
        content["spans"] = Json::array();
        Json block = Json::object();
        block["id"] = id;
        block["type"] = "paragraph";
        block["attrs"] = Json::object();
        block["content"] = std::move(content);
        out.root.push_back(id);
        out.blocks[id] = std::move(block);
    }
    return out;
}
