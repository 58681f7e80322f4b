// Word and PowerPoint packages: ZIP archives of XML parts, read part by part
// as needed, each part within the caps of document_parsers.h.
#include "import/document_parsers.h"

#include "core/backup/zip_archive.h"
#include "import/ooxml_tree.h"
#include "import/reader_text.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>

#include <algorithm>

namespace document_parsers::detail_office {

using reader_text::isBlank;
using reader_text::trimmed;

class Package {
public:
    explicit Package(const QByteArray& bytes) : zip_(bytes) {
        if (zip_.entries().size() > kMaxPackageEntries) throw std::runtime_error("too many entries");
        for (const auto& e : zip_.entries()) byName_.insert(e.name, &e);
    }
    const QList<zip_archive::EntryInfo>& entries() const { return zip_.entries(); }
    const zip_archive::EntryInfo* find(const QString& name) const { return byName_.value(name, nullptr); }
    // The entry's bytes; nothing for a folder, a missing entry or one past the cap.
    std::optional<QByteArray> read(const QString& name) const {
        const zip_archive::EntryInfo* e = find(name);
        if (!e || e->isDirectory || e->size > quint64(kMaxPackageEntryBytes)) return std::nullopt;
        return zip_.readAll(*e);
    }

private:
    zip_archive::Reader zip_;
    QHash<QString, const zip_archive::EntryInfo*> byName_;
};

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

std::optional<OoxmlTree> parsePart(const Package& pkg, const QString& name) {
    const auto bytes = pkg.read(name);
    if (!bytes) return std::nullopt;
    // The stream reader takes the encoding the declaration names; parts of
    // these packages are UTF-8.
    if (!strictUtf8(*bytes)) return std::nullopt;
    return OoxmlTree::parse(*bytes);
}

QString lastSegment(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

bool hasImage(const QList<ExtractedImage>& images, const QString& name) {
    return std::any_of(images.cbegin(), images.cend(), [&name](const ExtractedImage& i) { return i.fileName == name; });
}

// A link target as Markdown reads it back whole: spaces and parentheses
// would end the address early.
QString linkTarget(QString target) {
    target.replace(u' ', QStringLiteral("%20")).replace(u'(', QStringLiteral("%28")).replace(u')', QStringLiteral("%29"));
    return target;
}

// ---- PowerPoint ----

QString placeholderType(const OoxmlTree& t, int shape) {
    const int nv = t.firstDescendant(shape, QStringLiteral("p:nvSpPr"));
    if (nv < 0) return {};
    const int ph = t.firstDescendant(nv, QStringLiteral("p:ph"));
    return ph < 0 ? QString() : t.attribute(ph, QStringLiteral("type"));
}

// One line per paragraph: the runs' texts as written, a break as a line
// break, the paragraph (not each run) trimmed.
QString pptxShapeText(const OoxmlTree& t, int node) {
    QStringList lines;
    for (int p : t.descendants(node, QStringLiteral("a:p"))) {
        QString line;
        for (int i = p + 1; i < t.at(p).end; ++i) {
            const QString& name = t.at(i).name;
            if (name == u"a:r") {
                for (int tx : t.descendants(i, QStringLiteral("a:t"))) line += t.text(tx);
                i = t.at(i).end - 1;
            } else if (name == u"a:br") {
                line += u'\n';
            }
        }
        line = trimmed(line);
        if (!line.isEmpty()) lines << line;
    }
    return lines.join(u'\n');
}

QString pptxTables(const OoxmlTree& t, int root) {
    QString out;
    for (int tbl : t.descendants(root, QStringLiteral("a:tbl"))) {
        const QList<int> rows = t.descendants(tbl, QStringLiteral("a:tr"));
        if (rows.isEmpty()) continue;
        const int cols = int(t.descendants(rows.first(), QStringLiteral("a:tc")).size());
        if (cols == 0) continue;
        out += u'\n';
        for (int r = 0; r < rows.size(); ++r) {
            const QList<int> cells = t.descendants(rows[r], QStringLiteral("a:tc"));
            QStringList texts;
            for (int c = 0; c < cols; ++c) {
                QString s = c < cells.size() ? pptxShapeText(t, cells[c]) : QString();
                s.replace(u'\n', u' ').replace(u'|', QStringLiteral("\\|"));
                texts << trimmed(s);
            }
            out += QStringLiteral("| ") + texts.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
            if (r == 0) out += QStringLiteral("| ") + QStringList(cols, QStringLiteral("---")).join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
        }
        out += u'\n';
    }
    return out;
}

std::optional<QString> pptxTitle(const OoxmlTree& t) {
    for (int sp : t.descendants(t.root(), QStringLiteral("p:sp"))) {
        const QString type = placeholderType(t, sp);
        if (type == u"title" || type == u"ctrTitle") return pptxShapeText(t, sp);
    }
    return std::nullopt;
}

QString pptxBody(const OoxmlTree& t) {
    QStringList parts;
    for (int sp : t.descendants(t.root(), QStringLiteral("p:sp"))) {
        if (t.firstDescendant(sp, QStringLiteral("p:nvSpPr")) < 0) continue;
        const QString type = placeholderType(t, sp);
        if (type == u"title" || type == u"ctrTitle" || type == u"sldNum" || type == u"dt" || type == u"ftr") continue;
        const QString text = pptxShapeText(t, sp);
        if (!text.isEmpty()) parts << text;
    }
    const QString tables = trimmed(pptxTables(t, t.root()));
    if (!tables.isEmpty()) parts << tables;
    return parts.join(QStringLiteral("\n\n"));
}

void pptxSlideImages(qint64 n, const Package& pkg, QList<ExtractedImage>& images, QString& out) {
    const auto rels = parsePart(pkg, QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(n));
    if (!rels) return;
    for (int rel : rels->descendants(rels->root(), QStringLiteral("Relationship"))) {
        if (!rels->attribute(rel, QStringLiteral("Type")).contains(QStringLiteral("image"))) continue;
        const QString target = rels->attribute(rel, QStringLiteral("Target"));
        QString entry;
        if (target.startsWith(QStringLiteral("../"))) entry = QStringLiteral("ppt/") + target.mid(3);
        else if (target.startsWith(u'/')) entry = target.mid(1);
        else entry = QStringLiteral("ppt/slides/") + target;
        std::optional<QByteArray> bytes;
        try {
            bytes = pkg.read(entry);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Import] slide picture not read:" << e.what();
            return;
        }
        if (!bytes || bytes->isEmpty()) continue;
        const QString name = lastSegment(entry);
        if (!hasImage(images, name)) images.append({name, *bytes});
        out += QStringLiteral("![](att://") + name + QStringLiteral(")\n\n");
    }
}

std::optional<QString> pptxNotes(qint64 n, const Package& pkg) {
    std::optional<OoxmlTree> t;
    try {
        t = parsePart(pkg, QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(n));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!t) return std::nullopt;
    QStringList texts;
    for (int sp : t->descendants(t->root(), QStringLiteral("p:sp"))) {
        if (t->firstDescendant(sp, QStringLiteral("p:nvSpPr")) >= 0) {
            const QString type = placeholderType(*t, sp);
            if (type == u"sldNum" || type == u"sldImg" || type == u"dt" || type == u"ftr" || type == u"hdr") continue;
        }
        const QString text = pptxShapeText(*t, sp);
        if (!text.isEmpty()) texts << text;
    }
    const QString joined = trimmed(texts.join(u' '));
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

qint64 digitsOf(const QString& name, bool* any = nullptr) {
    QString digits;
    for (QChar c : name)
        if (c >= u'0' && c <= u'9') digits += c;
    if (any) *any = !digits.isEmpty();
    // Eighteen digits still fit; more is no slide number anyone wrote.
    return digits.isEmpty() ? 0 : digits.right(18).toLongLong();
}

// ---- Word ----

struct DocxRel {
    QString target;
    QString kind;
};
using DocxRels = QHash<QString, DocxRel>;

struct DocxContext {
    const Package& pkg;
    const DocxRels& rels;
    const QSet<int>& ordered;
    QList<ExtractedImage>& images;
};

DocxRels docxRels(const Package& pkg) {
    DocxRels map;
    try {
        const auto t = parsePart(pkg, QStringLiteral("word/_rels/document.xml.rels"));
        if (!t) return map;
        for (int rel : t->descendants(t->root(), QStringLiteral("Relationship"))) {
            if (!t->hasAttribute(rel, QStringLiteral("Id")) || !t->hasAttribute(rel, QStringLiteral("Target"))) continue;
            const QString type = t->attribute(rel, QStringLiteral("Type"));
            const QString kind = type.contains(QStringLiteral("hyperlink")) ? QStringLiteral("hyperlink")
                                 : type.contains(QStringLiteral("image"))   ? QStringLiteral("image")
                                                                            : QStringLiteral("other");
            map.insert(t->attribute(rel, QStringLiteral("Id")), {t->attribute(rel, QStringLiteral("Target")), kind});
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Import] Word relationships not read:" << e.what();
    }
    return map;
}

QSet<int> docxNumbering(const Package& pkg) {
    QSet<int> ordered;
    try {
        const auto t = parsePart(pkg, QStringLiteral("word/numbering.xml"));
        if (!t) return ordered;
        QSet<QString> orderedAbstract;
        for (int an : t->descendants(t->root(), QStringLiteral("w:abstractNum"))) {
            const int lvl = t->firstDescendant(an, QStringLiteral("w:lvl"));
            if (lvl < 0) continue;
            const int fmt = t->firstDescendant(lvl, QStringLiteral("w:numFmt"));
            const QString val = fmt >= 0 && t->hasAttribute(fmt, QStringLiteral("w:val")) ? t->attribute(fmt, QStringLiteral("w:val"))
                                                                                       : QStringLiteral("bullet");
            if (val != u"bullet" && val != u"none") orderedAbstract.insert(t->attribute(an, QStringLiteral("w:abstractNumId")));
        }
        for (int num : t->descendants(t->root(), QStringLiteral("w:num"))) {
            bool ok = false;
            const int id = t->attribute(num, QStringLiteral("w:numId")).toInt(&ok);
            if (!ok) continue;
            const int abs = t->firstDescendant(num, QStringLiteral("w:abstractNumId"));
            const QString key = abs >= 0 ? t->attribute(abs, QStringLiteral("w:val")) : QString();
            if (orderedAbstract.contains(key)) ordered.insert(id);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Import] Word numbering not read:" << e.what();
    }
    return ordered;
}

// A toggle such as <w:b/> is on unless its value says off.
bool toggleOn(const OoxmlTree& t, int rPr, const QString& name) {
    const int e = t.firstDescendant(rPr, name);
    if (e < 0) return false;
    const QString v = t.attribute(e, QStringLiteral("w:val")).toLower();
    return v != u"0" && v != u"false" && v != u"off";
}

// The run's text: tabs as spaces, breaks as `lineBreak`; a text box kept
// twice (the drawing and its fallback for old readers) counted once.
QString docxRunText(const OoxmlTree& t, int run, const QString& lineBreak) {
    QString text;
    for (int i = run + 1; i < t.at(run).end; ++i) {
        const QString& name = t.at(i).name;
        if (name == u"mc:Fallback" || name == u"w:rPr") {
            i = t.at(i).end - 1;
        } else if (name == u"w:t") {
            text += t.text(i);
            i = t.at(i).end - 1;
        } else if (name == u"w:tab") {
            text += u' ';
        } else if (name == u"w:br" || name == u"w:cr") {
            text += lineBreak;
        }
    }
    return text;
}

QString docxRun(const OoxmlTree& t, int run, const QString& lineBreak) {
    QString text = docxRunText(t, run, lineBreak);
    if (text.isEmpty()) return text;
    const int rPr = t.firstDescendant(run, QStringLiteral("w:rPr"));
    if (rPr < 0) return text;
    const bool bold = toggleOn(t, rPr, QStringLiteral("w:b")) || toggleOn(t, rPr, QStringLiteral("w:bCs"));
    const bool italic = toggleOn(t, rPr, QStringLiteral("w:i")) || toggleOn(t, rPr, QStringLiteral("w:iCs"));
    const bool strike = toggleOn(t, rPr, QStringLiteral("w:strike")) || toggleOn(t, rPr, QStringLiteral("w:dstrike"));
    const int u = t.firstDescendant(rPr, QStringLiteral("w:u"));
    const bool underline = u >= 0 && (t.hasAttribute(u, QStringLiteral("w:val")) ? t.attribute(u, QStringLiteral("w:val")) : QStringLiteral("single")) != u"none";
    if (bold && italic) text = QStringLiteral("***") + text + QStringLiteral("***");
    else if (bold) text = QStringLiteral("**") + text + QStringLiteral("**");
    else if (italic) text = u'*' + text + u'*';
    if (strike) text = QStringLiteral("~~") + text + QStringLiteral("~~");
    if (underline) text = QStringLiteral("<u>") + text + QStringLiteral("</u>");
    return text;
}

std::optional<QString> docxResolveImage(const QString& id, DocxContext& cx) {
    const auto rel = cx.rels.constFind(id);
    if (rel == cx.rels.cend() || rel->kind != u"image") return std::nullopt;
    std::optional<QByteArray> bytes;
    try {
        bytes = cx.pkg.read(QStringLiteral("word/") + rel->target);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Import] Word picture not read:" << e.what();
        return std::nullopt;
    }
    if (!bytes || bytes->isEmpty()) return std::nullopt;
    const QString name = lastSegment(rel->target);
    if (!hasImage(cx.images, name)) cx.images.append({name, *bytes});
    return QStringLiteral("![](att://") + name + u')';
}

std::optional<QString> docxRunImage(const OoxmlTree& t, int run, DocxContext& cx) {
    for (int d : t.descendants(run, QStringLiteral("w:drawing")))
        for (int blip : t.descendants(d, QStringLiteral("a:blip")))
            if (auto md = docxResolveImage(t.attribute(blip, QStringLiteral("r:embed")), cx)) return md;
    for (int p : t.descendants(run, QStringLiteral("w:pict")))
        for (int img : t.descendants(p, QStringLiteral("v:imagedata")))
            if (auto md = docxResolveImage(t.attribute(img, QStringLiteral("r:id")), cx)) return md;
    return std::nullopt;
}

QString docxParagraphContent(const OoxmlTree& t, int p, DocxContext& cx, const QString& lineBreak) {
    QString out;
    for (int child : t.children(p)) {
        const QString local = OoxmlTree::localName(t.at(child).name);
        if (local == u"hyperlink") {
            const auto rel = cx.rels.constFind(t.attribute(child, QStringLiteral("r:id")));
            const QString target = rel != cx.rels.cend() && rel->kind == u"hyperlink" ? rel->target : QString();
            QString text;
            for (int r : t.descendants(child, QStringLiteral("w:r"))) text += docxRun(t, r, lineBreak);
            if (!text.isEmpty() && !target.isEmpty()) out += u'[' + text + QStringLiteral("](") + linkTarget(target) + u')';
            else out += text;
        } else if (local == u"r") {
            if (auto md = docxRunImage(t, child, cx)) out += *md;
            else out += docxRun(t, child, lineBreak);
        }
    }
    return out;
}

int intOf(const QString& s, int fallback, bool* ok = nullptr) {
    bool good = false;
    const int v = s.toInt(&good);
    if (ok) *ok = good;
    return good ? v : fallback;
}

void docxParagraph(const OoxmlTree& t, int p, QString& out, DocxContext& cx) {
    QString heading;
    QString list;
    const int pPr = t.firstDescendant(p, QStringLiteral("w:pPr"));
    if (pPr >= 0) {
        const int style = t.firstDescendant(pPr, QStringLiteral("w:pStyle"));
        const QString id = style >= 0 ? t.attribute(style, QStringLiteral("w:val")).toLower() : QString();
        if (id.contains(QStringLiteral("heading")) || id.contains(QStringLiteral("title"))) {
            static const char* const prefixes[] = {"# ", "## ", "### ", "#### ", "##### "};
            heading = QStringLiteral("###### ");
            for (int level = 1; level <= 5; ++level)
                if (id.contains(QChar(u'0' + level))) {
                    heading = QString::fromLatin1(prefixes[level - 1]);
                    break;
                }
        }
        const int numPr = t.firstDescendant(pPr, QStringLiteral("w:numPr"));
        if (numPr >= 0) {
            const int ilvl = t.firstDescendant(numPr, QStringLiteral("w:ilvl"));
            // Past nine levels Word itself stops indenting.
            const int level = std::clamp(ilvl >= 0 ? intOf(t.attribute(ilvl, QStringLiteral("w:val")), 0) : 0, 0, 9);
            const int numIdNode = t.firstDescendant(numPr, QStringLiteral("w:numId"));
            bool ok = true;
            const int numId = numIdNode >= 0 ? intOf(t.attribute(numIdNode, QStringLiteral("w:val")), 0, &ok) : 0;
            const bool isOrdered = ok && cx.ordered.contains(numId);
            list = QString(level * 2, u' ') + (isOrdered ? QStringLiteral("1. ") : QStringLiteral("- "));
            heading.clear();
        }
    }
    // A heading is one line: a break in it is a space.
    const QString content = docxParagraphContent(t, p, cx, heading.isEmpty() ? QStringLiteral("\n") : QStringLiteral(" "));
    if (isBlank(content)) return;
    out += list + heading + content + u'\n';
    if (list.isEmpty()) out += u'\n';
}

QString docxCellText(const OoxmlTree& t, int cell, DocxContext& cx) {
    QStringList parts;
    for (int p : t.descendants(cell, QStringLiteral("w:p"))) {
        const QString text = trimmed(docxParagraphContent(t, p, cx, QStringLiteral(" ")));
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QStringLiteral("<br>")).replace(u'|', QStringLiteral("\\|"));
}

void docxTable(const OoxmlTree& t, int tbl, QString& out, DocxContext& cx) {
    const QList<int> rows = t.descendants(tbl, QStringLiteral("w:tr"));
    if (rows.isEmpty()) return;
    const int cols = int(t.descendants(rows.first(), QStringLiteral("w:tc")).size());
    if (cols == 0) return;
    out += u'\n';
    for (int r = 0; r < rows.size(); ++r) {
        const QList<int> cells = t.descendants(rows[r], QStringLiteral("w:tc"));
        QStringList texts;
        for (int c = 0; c < cols; ++c) texts << (c < cells.size() ? docxCellText(t, cells[c], cx) : QString());
        out += QStringLiteral("| ") + texts.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
        if (r == 0) out += QStringLiteral("| ") + QStringList(cols, QStringLiteral("---")).join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
    }
    out += u'\n';
}

}  // namespace document_parsers::detail_office

namespace document_parsers {

std::optional<DocumentParseResult> parsePptxToMarkdown(const QByteArray& bytes) {
    using namespace detail_office;
    try {
        const Package pkg(bytes);
        struct Slide {
            const zip_archive::EntryInfo* entry;
            qint64 key;
        };
        QList<Slide> slides;
        for (const auto& e : pkg.entries())
            if (!e.isDirectory && e.name.startsWith(QStringLiteral("ppt/slides/slide")) && e.name.endsWith(QStringLiteral(".xml")))
                slides.append({&e, digitsOf(e.name)});
        std::stable_sort(slides.begin(), slides.end(), [](const Slide& a, const Slide& b) { return a.key < b.key; });
        DocumentParseResult result;
        QString& out = result.markdown;
        for (int i = 0; i < slides.size(); ++i) {
            const int position = i + 1;
            if (slides[i].entry->size > quint64(kMaxPackageEntryBytes)) return std::nullopt;
            const auto text = strictUtf8(pkg.read(slides[i].entry->name).value_or(QByteArray()));
            if (!text) return std::nullopt;
            bool any = false;
            const qint64 number = digitsOf(slides[i].entry->name, &any);
            const qint64 n = any ? number : position;
            const auto tree = OoxmlTree::parse(text->toUtf8());
            if (tree) {
                const auto title = pptxTitle(*tree);
                out += title && !title->isEmpty() ? QStringLiteral("## ") + *title : QStringLiteral("## Slide %1").arg(position);
                out += QStringLiteral("\n\n");
                const QString body = pptxBody(*tree);
                if (!body.isEmpty()) out += body + QStringLiteral("\n\n");
                pptxSlideImages(n, pkg, result.images, out);
                if (const auto notes = pptxNotes(n, pkg)) out += QStringLiteral("\n> **Notes:** ") + *notes + u'\n';
            } else {
                out += QStringLiteral("## Slide %1\n").arg(position);
                static const QRegularExpression raw(QStringLiteral("<a:t>(.*?)<\\/a:t>"));
                for (auto it = raw.globalMatch(*text); it.hasNext();) {
                    const QString found = it.next().captured(1);
                    if (!reader_text::isBlank(found)) out += found + u'\n';
                }
            }
            out += QStringLiteral("\n---\n\n");
        }
        return result;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Import] PowerPoint package not read:" << e.what();
    }
    return std::nullopt;
}

std::optional<DocumentParseResult> parseDocxToMarkdown(const QByteArray& bytes) {
    using namespace detail_office;
    try {
        const Package pkg(bytes);
        const auto doc = parsePart(pkg, QStringLiteral("word/document.xml"));
        if (!doc) return std::nullopt;
        const DocxRels rels = docxRels(pkg);
        const QSet<int> ordered = docxNumbering(pkg);
        const int body = doc->firstDescendant(doc->root(), QStringLiteral("w:body"));
        if (body < 0) return std::nullopt;
        DocumentParseResult result;
        DocxContext cx{pkg, rels, ordered, result.images};
        for (int child : doc->children(body)) {
            const QString local = OoxmlTree::localName(doc->at(child).name);
            if (local == u"p") docxParagraph(*doc, child, result.markdown, cx);
            else if (local == u"tbl") docxTable(*doc, child, result.markdown, cx);
        }
        return result;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Import] Word package not read:" << e.what();
    }
    return std::nullopt;
}

}  // namespace document_parsers
