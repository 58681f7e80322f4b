#include "core/diagram/diagram_svg.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace tessik::detail_diagram_svg {

bool isDroppedElement(QStringView name) {
    static const QStringList dropped = {QStringLiteral("script"), QStringLiteral("iframe"), QStringLiteral("object"),
                                        QStringLiteral("embed"),  QStringLiteral("link"),   QStringLiteral("meta"),
                                        QStringLiteral("base"),   QStringLiteral("frame"),  QStringLiteral("frameset"),
                                        QStringLiteral("audio"),  QStringLiteral("video"),  QStringLiteral("handler"),
                                        QStringLiteral("listener"), QStringLiteral("set"),     QStringLiteral("animate")};
    for (const QString& d : dropped) {
        if (name.compare(d, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// A reference that stays inside the document, or an inline raster image.
bool isLocalReference(QStringView value) {
    const QString v = value.trimmed().toString();
    if (v.startsWith(QLatin1Char('#'))) return true;
    static const QRegularExpression image(QStringLiteral(R"(^data:image/(png|jpeg|gif|webp);base64,[A-Za-z0-9+/=\s]*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return image.match(v).hasMatch();
}

// One pass of cleanCss.
QString cleanCssOnce(const QString& css) {
    static const QRegularExpression import(QStringLiteral(R"(@import[^;]*;?)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression url(QStringLiteral(R"(url\s*\(\s*(['"]?)([^)'"]*)\1\s*\))"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression script(QStringLiteral(R"(javascript\s*:|expression\s*\()"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = css;
    out.remove(import);
    QString rebuilt;
    qsizetype last = 0;
    for (auto it = url.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        rebuilt += QStringView(out).mid(last, m.capturedStart() - last);
        rebuilt += m.captured(2).trimmed().startsWith(QLatin1Char('#')) ? m.captured(0) : QStringLiteral("none");
        last = m.capturedEnd();
    }
    rebuilt += QStringView(out).mid(last);
    rebuilt.replace(script, QStringLiteral("none"));
    return rebuilt;
}

// CSS with every url() that leaves the document and every @import removed;
// repeated until nothing changes, since a removal can join the pieces of a new one.
QString cleanCss(const QString& css) {
    QString current = css;
    for (;;) {
        QString next = cleanCssOnce(current);
        if (next == current) return next;
        current = std::move(next);
    }
}

bool isUnsafeAttribute(const QXmlStreamAttribute& a) {
    const QStringView name = a.name();
    if (name.size() > 2 && name.startsWith(QLatin1String("on"), Qt::CaseInsensitive)) return true;
    if (name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("action"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("formaction"), Qt::CaseInsensitive) == 0) {
        return !isLocalReference(a.value());
    }
    static const QRegularExpression script(QStringLiteral(R"(javascript\s*:)"), QRegularExpression::CaseInsensitiveOption);
    return a.value().toString().contains(script);
}

}  // namespace tessik::detail_diagram_svg

namespace diagram_svg {

std::optional<QString> cleanSvg(const QString& svg) {
    namespace d = tessik::detail_diagram_svg;
    QXmlStreamReader reader(svg);
    QString out;
    QXmlStreamWriter writer(&out);
    int skipDepth = 0;
    bool inStyle = false;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartElement: {
            if (skipDepth > 0 || d::isDroppedElement(reader.name())) {
                ++skipDepth;
                break;
            }
            sawRoot = true;
            // Names and namespace declarations are written as they were read:
            // the writer's own namespace handling would invent prefixes.
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations()) {
                const QString attr = ns.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                           : QStringLiteral("xmlns:") + ns.prefix().toString();
                writer.writeAttribute(attr, ns.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                if (d::isUnsafeAttribute(a)) continue;
                QString value = a.value().toString();
                if (a.name() == QLatin1String("style")) value = d::cleanCss(value);
                writer.writeAttribute(a.qualifiedName().toString(), value);
            }
            inStyle = reader.name().compare(QLatin1String("style"), Qt::CaseInsensitive) == 0;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (skipDepth > 0) {
                --skipDepth;
                break;
            }
            inStyle = false;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (skipDepth > 0) break;
            if (inStyle) {
                // A style left empty is written as an empty element, as the next reading writes it.
                if (const QString css = d::cleanCss(reader.text().toString()); !css.isEmpty()) writer.writeCharacters(css);
            } else {
                writer.writeCharacters(reader.text().toString());
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        default:
            break;
        }
    }
    if (reader.hasError() || !sawRoot) return std::nullopt;
    return out;
}

std::optional<QSizeF> parseSvgSize(const QString& svg) {
    static const QRegularExpression viewBox(QStringLiteral(R"re(viewBox="([^"]*)")re"));
    if (const auto m = viewBox.match(svg); m.hasMatch()) {
        static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
        const QStringList parts = m.captured(1).trimmed().split(blanks, Qt::SkipEmptyParts);
        if (parts.size() >= 4) {
            bool okW = false, okH = false;
            const double w = parts[2].toDouble(&okW), h = parts[3].toDouble(&okH);
            if (okW && okH) return QSizeF(w, h);
        }
    }
    static const QRegularExpression width(QStringLiteral(R"re(width="([0-9.]+)")re"));
    static const QRegularExpression height(QStringLiteral(R"re(height="([0-9.]+)")re"));
    const auto mw = width.match(svg), mh = height.match(svg);
    if (mw.hasMatch() && mh.hasMatch()) {
        bool okW = false, okH = false;
        const double w = mw.captured(1).toDouble(&okW), h = mh.captured(1).toDouble(&okH);
        if (okW && okH) return QSizeF(w, h);
    }
    return std::nullopt;
}

std::optional<QSize> parsePngSize(const QByteArray& png) {
    if (png.size() < 24 || static_cast<unsigned char>(png[0]) != 0x89 || png[1] != 'P' || png[2] != 'N' || png[3] != 'G') {
        return std::nullopt;
    }
    const auto be32 = [&png](int at) {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    const quint32 w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

}  // namespace diagram_svg
