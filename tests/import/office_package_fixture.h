#pragma once
// Word and PowerPoint packages made in memory for the readers' tests: only
// the parts a reader looks at, wrapped in the namespaces Office writes.
#include "core/backup/zip_archive.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace office_package_fixture {

inline QByteArray zip(const QList<zip_archive::MemoryEntry>& entries) { return zip_archive::writeToMemory(entries); }

inline QByteArray docxBody(const QString& body) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                           "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>") +
            body + QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

inline QByteArray rels(const QString& relationships) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
            relationships + QStringLiteral("</Relationships>"))
        .toUtf8();
}

inline QString rel(const QString& id, const QString& kind, const QString& target) {
    return QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/%2\" Target=\"%3\"/>")
        .arg(id, kind, target);
}

// A Word package of one body, with relationships, numbering and media when given.
inline QByteArray docx(const QString& body, const QString& relationships = {}, const QString& numbering = {},
                       const QList<zip_archive::MemoryEntry>& more = {}) {
    QList<zip_archive::MemoryEntry> entries{{QStringLiteral("word/document.xml"), docxBody(body)}};
    if (!relationships.isEmpty()) entries.append({QStringLiteral("word/_rels/document.xml.rels"), rels(relationships)});
    if (!numbering.isEmpty())
        entries.append({QStringLiteral("word/numbering.xml"),
                        (QStringLiteral("<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">") +
                         numbering + QStringLiteral("</w:numbering>"))
                            .toUtf8()});
    entries.append(more);
    return zip(entries);
}

inline QString para(const QString& runs, const QString& pPr = {}) {
    return QStringLiteral("<w:p>") + (pPr.isEmpty() ? QString() : QStringLiteral("<w:pPr>") + pPr + QStringLiteral("</w:pPr>")) + runs +
           QStringLiteral("</w:p>");
}

inline QString run(const QString& text, const QString& rPr = {}) {
    return QStringLiteral("<w:r>") + (rPr.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + rPr + QStringLiteral("</w:rPr>")) +
           QStringLiteral("<w:t xml:space=\"preserve\">") + text + QStringLiteral("</w:t></w:r>");
}

inline QByteArray slideXml(const QString& shapes) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                           "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                           "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>") +
            shapes + QStringLiteral("</p:spTree></p:cSld></p:sld>"))
        .toUtf8();
}

// A shape whose placeholder type is `type` ("" for a plain text box), one
// paragraph per element of `paragraphs`, each given as its runs' XML.
inline QString shape(const QString& type, const QStringList& paragraphs) {
    QString ps;
    for (const QString& p : paragraphs) ps += QStringLiteral("<a:p>") + p + QStringLiteral("</a:p>");
    const QString ph = type.isNull() ? QString() : type.isEmpty() ? QStringLiteral("<p:ph/>") : QStringLiteral("<p:ph type=\"%1\"/>").arg(type);
    return QStringLiteral("<p:sp><p:nvSpPr><p:cNvPr id=\"1\" name=\"s\"/><p:cNvSpPr/><p:nvPr>") + ph +
           QStringLiteral("</p:nvPr></p:nvSpPr><p:txBody>") + ps + QStringLiteral("</p:txBody></p:sp>");
}

inline QString arun(const QString& text) { return QStringLiteral("<a:r><a:t>") + text + QStringLiteral("</a:t></a:r>"); }

}  // namespace office_package_fixture
