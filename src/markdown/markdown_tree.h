#pragma once
// The parse tree the converter walks: elements (tag, attributes in order,
// children) and text nodes.
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <optional>
#include <vector>

struct MdNode {
    bool isText = true;
    QString text;
    // A text node that still holds the source's "&amp;", "&lt;", … (raw HTML,
    // marker bodies); the walk decodes those, the parser's own text is final.
    bool escaped = false;
    QString tag;
    QList<QPair<QString, QString>> attrs;
    std::vector<MdNode> children;

    static MdNode textNode(const QString& text, bool escaped = false);
    static MdNode element(const QString& tag, QList<QPair<QString, QString>> attrs = {},
                          std::vector<MdNode> children = {});

    bool is(const char* name) const { return !isText && tag == QLatin1String(name); }
    std::optional<QString> attr(const QString& name) const;
    // All text below, escaped text decoded.
    QString textContent() const;
};

// The five escapes the parser's HTML form uses, "&amp;" first.
QString decodeHtmlEscapes(const QString& text);
