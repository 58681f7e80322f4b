#include "markdown/markdown_tree.h"

MdNode MdNode::textNode(const QString& text, bool escaped) {
    MdNode n;
    n.text = text;
    n.escaped = escaped;
    return n;
}

MdNode MdNode::element(const QString& tag, QList<QPair<QString, QString>> attrs, std::vector<MdNode> children) {
    MdNode n;
    n.isText = false;
    n.tag = tag;
    n.attrs = std::move(attrs);
    n.children = std::move(children);
    return n;
}

std::optional<QString> MdNode::attr(const QString& name) const {
    for (const auto& [key, value] : attrs)
        if (key == name) return value;
    return std::nullopt;
}

QString MdNode::textContent() const {
    if (isText) return escaped ? decodeHtmlEscapes(text) : text;
    QString out;
    for (const MdNode& c : children) out += c.textContent();
    return out;
}

QString decodeHtmlEscapes(const QString& text) {
    if (!text.contains(u'&')) return text;
    QString out = text;
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&#39;"), QLatin1String("'"));
    return out;
}
