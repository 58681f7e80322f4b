#include "markdown/block_json_utils.h"

#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <algorithm>

namespace detail_block_json_utils {

Json block(const char* type, Json content, Json attrs = Json::object()) {
    Json b = Json::object();
    b["id"] = json::toStd(BlockJsonUtils::newId());
    b["type"] = type;
    b["content"] = std::move(content);
    b["attrs"] = std::move(attrs);
    return b;
}

Json textOnly(const QString& text) { return BlockJsonUtils::textContent(text, Json::array()); }

}  // namespace detail_block_json_utils

using detail_block_json_utils::block;

QString BlockJsonUtils::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString BlockJsonUtils::attachmentUrl(const QString& resourceId) {
    return QStringLiteral("att://") + QString::fromLatin1(QUrl::toPercentEncoding(resourceId, "!*'()"));
}

Json BlockJsonUtils::textContent(const QString& text, Json spans) {
    Json c = Json::object();
    c["text"] = json::toStd(text);
    c["spans"] = spans.is_array() ? std::move(spans) : Json::array();
    return c;
}

Json BlockJsonUtils::span(const char* kind, qsizetype start, qsizetype end, std::optional<Json> data) {
    Json s = Json::object();
    s["kind"] = kind;
    s["start"] = start;
    s["end"] = end;
    if (data) s["data"] = std::move(*data);
    return s;
}

Json BlockJsonUtils::wikiSpan(qsizetype start, qsizetype end, const QString& target,
                              const std::optional<QString>& targetNoteId) {
    Json data = Json::object();
    data["target"] = json::toStd(target);
    if (targetNoteId) data["targetNoteId"] = json::toStd(*targetNoteId);
    return span("wiki", start, end, std::move(data));
}

Json BlockJsonUtils::highlightSpan(qsizetype start, qsizetype end, const std::optional<QString>& color) {
    if (!color) return span("highlight", start, end);
    Json data = Json::object();
    data["color"] = json::toStd(*color);
    return span("highlight", start, end, std::move(data));
}

Json BlockJsonUtils::createParagraph(const QString& text, Json spans) {
    return block("paragraph", textContent(text, std::move(spans)));
}

Json BlockJsonUtils::createHeading(int level, const QString& text, Json spans) {
    Json attrs = Json::object();
    attrs["level"] = std::clamp(level, 1, 6);
    return block("heading", textContent(text, std::move(spans)), std::move(attrs));
}

Json BlockJsonUtils::createListItem(const QString& listType, int indent, const QString& text, Json spans) {
    Json attrs = Json::object();
    attrs["list_type"] = json::toStd(listType);
    attrs["indent"] = indent;
    return block("list_item", textContent(text, std::move(spans)), std::move(attrs));
}

Json BlockJsonUtils::createTodoItem(bool checked, int indent, const QString& text, Json spans) {
    Json attrs = Json::object();
    attrs["checked"] = checked;
    attrs["indent"] = indent;
    return block("todo_item", textContent(text, std::move(spans)), std::move(attrs));
}

Json BlockJsonUtils::createCodeBlock(const QString& language, const QString& text) {
    Json attrs = Json::object();
    attrs["language"] = json::toStd(language);
    return block("code_block", detail_block_json_utils::textOnly(text), std::move(attrs));
}

Json BlockJsonUtils::createDiagram(const QString& text) {
    Json attrs = Json::object();
    attrs["language"] = "mermaid";
    return block("diagram", detail_block_json_utils::textOnly(text), std::move(attrs));
}

Json BlockJsonUtils::createMathBlock(const QString& tex) {
    return block("math_block", detail_block_json_utils::textOnly(tex));
}

Json BlockJsonUtils::createBlockquote(const QString& text, Json spans) {
    return block("blockquote", textContent(text, std::move(spans)));
}

Json BlockJsonUtils::createHr() { return block("hr", Json::object()); }

Json BlockJsonUtils::createImage(const QString& resourceId, const QString& alt) {
    Json content = Json::object();
    content["resource_id"] = json::toStd(resourceId);
    content["url"] = json::toStd(attachmentUrl(resourceId));
    content["alt"] = json::toStd(alt);
    return block("image", std::move(content));
}

Json BlockJsonUtils::createAsset(const QString& resourceId, const QString& mime, const QString& alt) {
    Json attrs = Json::object();
    attrs["resource_id"] = json::toStd(resourceId);
    attrs["mime"] = json::toStd(mime);
    return block("asset", detail_block_json_utils::textOnly(alt), std::move(attrs));
}

Json BlockJsonUtils::createTable(int rows, int cols, Json cells, const Json& aligns, const Json& backgrounds,
                                 const Json& fontColors, const Json& merges) {
    Json content = Json::object();
    content["rows"] = rows;
    content["cols"] = cols;
    content["cells"] = std::move(cells);
    Json attrs = Json::object();
    if (merges.is_array() && !merges.empty()) attrs["mergedCells"] = merges;
    if (backgrounds.is_object() && !backgrounds.empty()) attrs["cellColors"] = backgrounds;
    if (fontColors.is_object() && !fontColors.empty()) attrs["cellFontColors"] = fontColors;
    if (aligns.is_object() && !aligns.empty()) attrs["cellAligns"] = aligns;
    return block("table", std::move(content), std::move(attrs));
}

Json BlockJsonUtils::createCollapsible(const QString& title, const QString& bodyText, Json bodySpans) {
    Json content = Json::object();
    content["title"] = detail_block_json_utils::textOnly(title);
    content["body"] = textContent(bodyText, std::move(bodySpans));
    Json attrs = Json::object();
    attrs["expanded"] = false;
    return block("collapsible", std::move(content), std::move(attrs));
}
