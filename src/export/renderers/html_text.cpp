#include "export/renderers/html_text.h"

#include "export/renderers/xml_text.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamAttributes>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace html_text {

QString withoutForbiddenCharacters(const QString& text) { return xml_text::withoutForbiddenCharacters(text); }

QString escape(const QString& text) {
    const QString clean = withoutForbiddenCharacters(text);
    QString out;
    out.reserve(clean.size() + clean.size() / 8);
    for (QChar c : clean) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

// The scheme as a browser reads it: blanks and controls inside it ignored.
QString schemeOf(const QString& url) {
    QString compact;
    for (QChar c : url) {
        if (c.unicode() <= 0x20 || c.isSpace()) continue;
        if (c == u':') return compact.toLower();
        if (c == u'/' || c == u'?' || c == u'#') return {};
        compact += c;
    }
    return {};
}

bool isSafeLinkUrl(const QString& url) {
    const QString scheme = schemeOf(url);
    return scheme != u"javascript" && scheme != u"vbscript" && scheme != u"data";
}

bool isOutsideUrl(const QString& url) {
    const QString trimmed = url.trimmed();
    if (trimmed.startsWith(QStringLiteral("//")) || trimmed.startsWith(QStringLiteral("\\\\"))) return true;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (!scheme.match(trimmed).hasMatch()) return false;
    return schemeOf(trimmed) != u"data";
}

bool isLocalReference(QStringView value) { return value.trimmed().startsWith(u'#'); }

// "url(#a)" stays; any other url(...) or an @import goes.
bool styleIsLocal(QStringView value) {
    static const QRegularExpression outside(QStringLiteral("url\\s*\\(\\s*['\"]?\\s*(?!#)|@import|expression\\s*\\("),
                                            QRegularExpression::CaseInsensitiveOption);
    return !outside.match(value).hasMatch();
}

std::optional<QString> sanitizeSvg(const QByteArray& svg, const QString& width, const QString& height,
                                   const QString& style) {
    QXmlStreamReader in(svg);
    QString out;
    QXmlStreamWriter w(&out);
    int skipDepth = 0;
    bool root = true;
    while (!in.atEnd()) {
        in.readNext();
        if (skipDepth > 0) {
            if (in.isStartElement()) ++skipDepth;
            else if (in.isEndElement()) --skipDepth;
            continue;
        }
        if (in.isStartElement()) {
            const QString name = in.name().toString().toLower();
            if (name == u"script" || name == u"foreignobject" || name == u"iframe" || name == u"object" ||
                name == u"embed") {
                skipDepth = 1;
                continue;
            }
            w.writeStartElement(in.qualifiedName().toString());
            if (root) {
                w.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
            }
            for (const QXmlStreamNamespaceDeclaration& ns : in.namespaceDeclarations()) {
                if (ns.prefix().isEmpty()) continue;
                w.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            }
            for (const QXmlStreamAttribute& a : in.attributes()) {
                const QString attrName = a.qualifiedName().toString();
                const QString local = a.name().toString().toLower();
                if (local.startsWith(QStringLiteral("on"))) continue;
                if (local == u"href" || local == u"src") {
                    if (!isLocalReference(a.value())) continue;
                }
                if (local == u"style" && !styleIsLocal(a.value())) continue;
                // fill="url(https://...)" and the like.
                if (!styleIsLocal(a.value())) continue;
                if (root && ((local == u"width" && !width.isEmpty()) || (local == u"height" && !height.isEmpty()) ||
                             (local == u"style" && !style.isEmpty()))) {
                    continue;
                }
                w.writeAttribute(attrName, withoutForbiddenCharacters(a.value().toString()));
            }
            if (root) {
                if (!width.isEmpty()) w.writeAttribute(QStringLiteral("width"), width);
                if (!height.isEmpty()) w.writeAttribute(QStringLiteral("height"), height);
                if (!style.isEmpty()) w.writeAttribute(QStringLiteral("style"), style);
                root = false;
            }
        } else if (in.isEndElement()) {
            w.writeEndElement();
        } else if (in.isCharacters()) {
            // Style sheets inside the drawing may not fetch anything either.
            if (!styleIsLocal(in.text())) continue;
            w.writeCharacters(withoutForbiddenCharacters(in.text().toString()));
        }
    }
    if (in.hasError() || root) return std::nullopt;
    return out;
}

}  // namespace html_text
