#pragma once
// Block and span objects of a note's block document, as the note store keeps
// them. Every block gets a fresh random id. Span positions are UTF-16 units,
// end inclusive.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

class BlockJsonUtils {
public:
    static QString newId();

    static Json createParagraph(const QString& text, Json spans = Json::array());
    static Json createHeading(int level, const QString& text, Json spans);
    static Json createListItem(const QString& listType, int indent, const QString& text, Json spans);
    static Json createTodoItem(bool checked, int indent, const QString& text, Json spans);
    static Json createCodeBlock(const QString& language, const QString& text);
    static Json createDiagram(const QString& text);
    static Json createMathBlock(const QString& tex);
    static Json createBlockquote(const QString& text, Json spans);
    static Json createHr();
    static Json createImage(const QString& resourceId, const QString& alt);
    static Json createAsset(const QString& resourceId, const QString& mime, const QString& alt);
    // Maps by cell key "row,col"; each attribute is written only when it has entries.
    static Json createTable(int rows, int cols, Json cells, const Json& aligns = Json::object(),
                            const Json& backgrounds = Json::object(), const Json& fontColors = Json::object(),
                            const Json& merges = Json::array());
    static Json createCollapsible(const QString& title, const QString& bodyText, Json bodySpans);

    static Json textContent(const QString& text, Json spans);
    static Json span(const char* kind, qsizetype start, qsizetype end, std::optional<Json> data = std::nullopt);
    static Json wikiSpan(qsizetype start, qsizetype end, const QString& target,
                         const std::optional<QString>& targetNoteId = std::nullopt);
    static Json highlightSpan(qsizetype start, qsizetype end, const std::optional<QString>& color = std::nullopt);

    // "att://" link of a stored attachment, the id encoded as a URI component.
    static QString attachmentUrl(const QString& resourceId);
};
