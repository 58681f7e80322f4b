#pragma once
// What Debian's cmark-gfm (tables, task lists, strikethrough) reads from a
// Markdown text, as one compact tree: element(child, "text", ...), with the
// attributes that say what was read (heading level, list type and start,
// task state, link target, fence info).
#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QXmlStreamReader>

namespace cmark_outline {

inline QByteArray cmarkXml(const QString& markdown) {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("cmark-gfm"));
    if (exe.isEmpty()) {
        ADD_FAILURE() << "cmark-gfm is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    QProcess p;
    p.start(exe, {QStringLiteral("-e"), QStringLiteral("table"), QStringLiteral("-e"), QStringLiteral("tasklist"),
                  QStringLiteral("-e"), QStringLiteral("strikethrough"), QStringLiteral("--unsafe"), QStringLiteral("-t"),
                  QStringLiteral("xml")});
    p.write(markdown.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

inline QString outline(const QString& markdown) {
    QXmlStreamReader xml(cmarkXml(markdown));
    QString out;
    QList<int> children;  // per open element: children written so far
    auto separate = [&] {
        // Blocks of the document one a line, children apart by commas.
        if (!children.isEmpty() && children.last()++ > 0) out += children.size() == 1 ? u'\n' : u',';
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            if (name == u"document" || name == u"text") {
                if (name == u"text") {
                    separate();
                    out += u'"' + xml.readElementText() + u'"';
                    continue;
                }
                children << 0;
                continue;
            }
            separate();
            const auto a = xml.attributes();
            QString label = name;
            auto attr = [&a](const char* key) { return a.value(QLatin1String(key)).toString(); };
            if (name == u"heading") label += attr("level");
            else if (name == u"list") {
                label += u':' + attr("type");
                if (attr("type") == u"ordered") label += u':' + attr("start");
            } else if (name == u"tasklist") label += u':' + attr("completed");
            else if (name == u"link" || name == u"image") label += u'<' + attr("destination") + u'>';
            else if (name == u"code_block") label += u':' + attr("info");
            else if (name == u"table_cell" && !attr("align").isEmpty()) label += u':' + attr("align");
            out += label + u'(';
            children << 0;
        } else if (xml.isEndElement()) {
            if (xml.name() == u"document") continue;
            children.removeLast();
            out += u')';
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            separate();
            out += u'"' + xml.text().toString() + u'"';
        }
    }
    return out;
}

}  // namespace cmark_outline
