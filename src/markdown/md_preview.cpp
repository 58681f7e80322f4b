#include "markdown/md_preview.h"

#include "markdown/gfm_parser.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <algorithm>

namespace mdpreview {

QColor parseHex(const QString& text) {
    if (text.isEmpty()) return QColor(0, 0, 0);
    QString t = text;
    if (t.size() == 6 || t.size() == 7) t.prepend(QLatin1String("ff"));
    if (const qsizetype hash = t.indexOf(u'#'); hash >= 0) t.remove(hash, 1);
    bool ok = false;
    const quint32 argb = t.toUInt(&ok, 16);
    if (!ok || t.isEmpty() || t.size() > 8) return QColor(0, 0, 0);
    return QColor::fromRgba(argb);
}

QString wrapMarkOutsideCode(const QString& source, const QString& query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return source;
    const QRegularExpression re(u'(' + QRegularExpression::escape(q) + u')', QRegularExpression::CaseInsensitiveOption);
    QStringList lines = source.split(u'\n');
    bool inFence = false;
    for (QString& line : lines) {
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            inFence = !inFence;
            continue;
        }
        if (inFence) continue;
        QStringList pieces = line.split(u'`');
        for (qsizetype k = 0; k < pieces.size(); k += 2)
            pieces[k].replace(re, QStringLiteral("==\\1=="));
        line = pieces.join(u'`');
    }
    return lines.join(u'\n');
}

TexBlockParts texBlockParts(const QString& tex, TexNumbering& numbering) {
    static const QRegularExpression notag(QStringLiteral("\\\\notag\\b"));
    static const QRegularExpression tagStar(QStringLiteral("\\\\tag\\*\\s*\\{([^}]*)\\}"));
    static const QRegularExpression tag(QStringLiteral("\\\\tag\\s*\\{([^}]*)\\}"));
    TexBlockParts out{tex.trimmed(), {}};
    const bool noNumber = out.tex.contains(notag);
    if (noNumber) out.tex.remove(notag);
    std::optional<QString> label;
    if (const QRegularExpressionMatch m = tagStar.match(out.tex); m.hasMatch()) {
        label = m.captured(1);
        out.tex.remove(m.capturedStart(), m.capturedLength());
    } else if (const QRegularExpressionMatch m2 = tag.match(out.tex); m2.hasMatch()) {
        label = u'(' + m2.captured(1) + u')';
        out.tex.remove(m2.capturedStart(), m2.capturedLength());
    }
    if (noNumber) return out;
    out.label = label ? *label : QStringLiteral("(%1)").arg(numbering.next());
    return out;
}

PreviewImage readImage(const QString& src, const QString& alt) {
    PreviewImage image;
    static const QRegularExpression schemeRe(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch sm = schemeRe.match(src);
    if (!sm.hasMatch()) return image;
    const QString scheme = sm.captured(1);
    // The editor's own picture blocks are written as "qv://asset/<id>".
    const bool asset = src.startsWith(QLatin1String("qv://asset/"));
    if (scheme != QLatin1String("att") && scheme != QLatin1String("attachment") && !asset) return image;
    // The reference's host, else its path; read by hand so that an id with
    // escapes or blanks, which no host may hold, still reads.
    QString rest = src.mid(sm.capturedLength());
    if (const qsizetype q = rest.indexOf(QRegularExpression(QStringLiteral("[?#]"))); q >= 0) rest.truncate(q);
    QString raw = rest;
    if (asset) {
        raw = rest.mid(8);
    } else if (rest.startsWith(QLatin1String("//"))) {
        const qsizetype slash = rest.indexOf(u'/', 2);
        const QString host = rest.mid(2, slash < 0 ? -1 : slash - 2);
        raw = host.isEmpty() ? (slash < 0 ? QString() : rest.mid(slash)) : host;
    }
    const QByteArray decoded = QByteArray::fromPercentEncoding(raw.toUtf8());
    image.resourceId = QString::fromUtf8(decoded);
    if (image.resourceId.isEmpty()) return image;
    image.shown = true;
    static const QRegularExpression split(QStringLiteral("[;；]"));
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
    if (!alt.contains(u';') && !alt.contains(u'；')) {
        image.caption = alt;
        return image;
    }
    QStringList kept;
    for (const QString& piece : alt.split(split)) {
        const QString t = piece.trimmed();
        if (t.isEmpty()) continue;
        if (number.match(t).hasMatch()) {
            image.width = t.toDouble();
        } else if (t.toLower().startsWith(QLatin1String("align="))) {
            const QString v = t.mid(t.indexOf(u'=') + 1).trimmed().toLower();
            if (v == QLatin1String("center")) image.align = ImageAlign::center;
            if (v == QLatin1String("right")) image.align = ImageAlign::end;
        } else {
            kept << piece;
        }
    }
    image.caption = kept.join(u';').trimmed();
    return image;
}

QString noteIdFromFileName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    for (const char* suffix : {".md.enc", ".enc", ".md"})
        if (name.endsWith(QLatin1String(suffix))) return name.chopped(qsizetype(qstrlen(suffix)));
    return {};
}

QString texImageUrl(const QString& tex, bool display, double fontPx, const QColor& color) {
    return QStringLiteral("image://mdtex/%1/%2/%3/%4")
        .arg(display ? QStringLiteral("d") : QStringLiteral("i"))
        .arg(qRound(fontPx * 100))
        .arg(QString::number(color.rgba(), 16))
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(tex)));
}

std::optional<TexImageRequest> parseTexImageId(const QString& id) {
    const QStringList parts = id.split(u'/');
    if (parts.size() < 4 || (parts[0] != u"d" && parts[0] != u"i")) return std::nullopt;
    bool sizeOk = false;
    bool colorOk = false;
    TexImageRequest r;
    r.display = parts[0] == u"d";
    r.fontPx = parts[1].toInt(&sizeOk) / 100.0;
    r.color = QColor::fromRgba(parts[2].toUInt(&colorOk, 16));
    // The formula was encoded whole; a "/" in it came through as "%2F".
    r.tex = QString::fromUtf8(QByteArray::fromPercentEncoding(parts.mid(3).join(u'/').toUtf8()));
    if (!sizeOk || !colorOk || r.fontPx <= 0 || r.fontPx > 400) return std::nullopt;
    return r;
}

QString printImageUrl(const QString& resourceId) {
    return QStringLiteral("printatt:") + QString::fromLatin1(QUrl::toPercentEncoding(resourceId));
}

QString wikiTargetOf(const QString& link) {
    if (!link.startsWith(QLatin1String("wiki:"))) return {};
    return QString::fromUtf8(QByteArray::fromPercentEncoding(link.mid(5).toUtf8()));
}

namespace {

QString css(const QColor& c, double opacity = 1.0) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF() * opacity, 'f', 3));
}

QString esc(const QString& text) { return text.toHtmlEscaped(); }

class HtmlWriter {
public:
    HtmlWriter(const Look& look, TexNumbering& numbering, Dialect dialect)
        : look_(look), numbering_(numbering), dialect_(dialect) {}

    QString base() const {
        QString s = QStringLiteral("color:%1; font-size:%2px; line-height:%3%;")
                        .arg(css(look_.color))
                        .arg(look_.fontSize)
                        .arg(qRound(look_.lineHeight * 100));
        if (!look_.fontFamily.isEmpty()) s += QStringLiteral(" font-family:'%1';").arg(esc(look_.fontFamily));
        return s;
    }

    QString nodes(const std::vector<MdNode>& list) {
        QString out;
        for (const MdNode& n : list) out += node(n);
        return out;
    }

    QString node(const MdNode& n) {
        if (n.isText) {
            // Raw HTML in a note is shown as written, never interpreted.
            QString t = esc(n.textContent());
            t.replace(u'\n', dialect_ == Dialect::preview ? QStringLiteral("<br/>") : QStringLiteral(" "));
            return t;
        }
        const QString& tag = n.tag;
        const double f = look_.fontSize;
        if (tag == u"p") {
            const bool formula = n.children.size() == 1 && n.children.front().is("tex-block");
            return (formula ? QStringLiteral("<p align=\"center\" style=\"margin:0;\">")
                            : QStringLiteral("<p style=\"margin:0;\">")) +
                   nodes(n.children) + QStringLiteral("</p>");
        }
        if (tag.size() == 2 && tag[0] == u'h' && tag[1] >= u'1' && tag[1] <= u'6') {
            const int level = tag[1].unicode() - u'0';
            static const int kAdd[] = {10, 6, 4, 2, 0, 0};
            static const int kWeight[] = {800, 700, 600, 600, 600, 600};
            static const int kPrintSize[] = {24, 20, 18};
            const bool big = level <= 3;
            QString style = QStringLiteral("margin:0; font-size:%1px; font-weight:%2; color:%3;")
                                .arg(f + kAdd[level - 1])
                                .arg(kWeight[level - 1])
                                .arg(css(look_.color, big ? 0.95 : 1.0));
            if (big) style += QStringLiteral(" line-height:%1%;").arg(qRound(look_.lineHeight * 95));
            if (dialect_ == Dialect::print && big)
                style = QStringLiteral("margin:0; font-size:%1px; font-weight:700; color:#000;").arg(kPrintSize[level - 1]);
            return QStringLiteral("<%1 style=\"%2\">").arg(tag, style) + nodes(n.children) +
                   QStringLiteral("</%1>").arg(tag);
        }
        if (tag == u"blockquote")
            return QStringLiteral(
                       "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top:4px; margin-bottom:4px;\"><tr>"
                       "<td width=\"4\" style=\"background-color:%1;\"></td>"
                       "<td style=\"background-color:%2; padding-left:16px; padding-right:16px; padding-top:10px; "
                       "padding-bottom:10px; color:%3; font-style:italic;\">")
                       .arg(css(look_.color, 0.2), css(look_.color, 0.03), css(look_.color, 0.8)) +
                   nodes(n.children) + QStringLiteral("</td></tr></table>");
        if (tag == u"ul" || tag == u"ol")
            return QStringLiteral("<%1 style=\"margin-top:0; margin-bottom:0;\">").arg(tag) + nodes(n.children) +
                   QStringLiteral("</%1>").arg(tag);
        if (tag == u"li") return QStringLiteral("<li>") + listItem(n) + QStringLiteral("</li>");
        if (tag == u"input") return checkbox(n.attr(QStringLiteral("checked")).has_value());
        if (tag == u"pre") {
            const MdNode* code = !n.children.empty() ? &n.children.front() : nullptr;
            QString text = code ? code->textContent() : n.textContent();
            if (text.endsWith(u'\n')) text.chop(1);
            QString bg = dialect_ == Dialect::print ? QStringLiteral("#F5F5F5") : css(look_.color, 0.04);
            return QStringLiteral("<pre style=\"font-family:monospace; font-size:13.5px; background-color:%1;\">")
                       .arg(bg) +
                   esc(text) + QStringLiteral("</pre>");
        }
        if (tag == u"table") return table(n);
        if (tag == u"hr")
            return QStringLiteral("<hr style=\"background-color:%1;\"/>").arg(css(look_.color, 0.1));
        if (tag == u"footnote") return QStringLiteral("<div>") + nodes(n.children) + QStringLiteral("</div>");
        if (tag == u"br") return QStringLiteral("<br/>");
        if (tag == u"code") {
            const QString bg = dialect_ == Dialect::print ? QStringLiteral("#EEEEEE") : css(look_.color, 0.04);
            return QStringLiteral("<code style=\"font-family:monospace; font-size:%1px; background-color:%2; "
                                  "color:%3; font-weight:500;\">")
                       .arg(f * 0.9)
                       .arg(bg, css(look_.color)) +
                   esc(n.textContent()) + QStringLiteral("</code>");
        }
        if (tag == u"em") return QStringLiteral("<i>") + nodes(n.children) + QStringLiteral("</i>");
        if (tag == u"strong") return QStringLiteral("<b>") + nodes(n.children) + QStringLiteral("</b>");
        if (tag == u"del") return QStringLiteral("<s>") + nodes(n.children) + QStringLiteral("</s>");
        if (tag == u"sup") return QStringLiteral("<sup>") + nodes(n.children) + QStringLiteral("</sup>");
        if (tag == u"a") {
            const QString href = n.attr(QStringLiteral("href")).value_or(QString());
            return QStringLiteral("<a href=\"%1\" style=\"color:#2962FF; text-decoration:underline;\">")
                       .arg(esc(href)) +
                   nodes(n.children) + QStringLiteral("</a>");
        }
        if (tag == u"img") {
            const QString alt = n.attr(QStringLiteral("alt")).value_or(QString());
            const QString src = n.attr(QStringLiteral("src")).value_or(QString());
            // On paper a picture of the note's attachments stands where it is
            // written; any other source is never fetched and prints as its text.
            if (dialect_ == Dialect::print) {
                const PreviewImage image = readImage(src, alt);
                if (image.shown)
                    return QStringLiteral("<img src=\"%1\"/>").arg(esc(printImageUrl(image.resourceId)));
            }
            // A picture the app's form did not take (a reference): its text on a card.
            const QString shown = alt.isEmpty() ? src : alt;
            return QStringLiteral("<span style=\"background-color:%1;\">&nbsp;%2&nbsp;</span>")
                .arg(css(look_.color, 0.08), esc(shown));
        }
        if (tag == u"tex-inline") return texImage(n.textContent(), false);
        if (tag == u"tex-block") {
            const TexBlockParts parts = texBlockParts(n.textContent(), numbering_);
            // Centred with its label after it: paper has no column of its own for numbers.
            return texImage(parts.tex, true) +
                   (parts.label.isEmpty() ? QString() : QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") + esc(parts.label));
        }
        if (tag == u"mark")
            return QStringLiteral("<span style=\"background-color:rgba(255,255,0,0.6); color:#000000;\">") +
                   esc(n.textContent()) + QStringLiteral("</span>");
        if (tag == u"wiki-link") {
            const QString target = n.attr(QStringLiteral("href")).value_or(QString());
            return QStringLiteral("<a href=\"wiki:%1\" style=\"color:#448AFF; text-decoration:underline;\">")
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(target))) +
                   esc(n.textContent()) + QStringLiteral("</a>");
        }
        // Pictures and sections below the top level, and anything else, as text.
        return esc(n.textContent());
    }

private:
    QString texImage(const QString& tex, bool display) {
        const double size = look_.fontSize;
        const double factor = display ? (size >= 24 ? 1.1 : 1.15) : (size >= 24 ? 1.04 : 1.08);
        return QStringLiteral("<img src=\"%1\" style=\"vertical-align:middle;\"/>")
            .arg(esc(texImageUrl(tex.trimmed(), display, size * factor, look_.color)));
    }

    QString checkbox(bool checked) const {
        return QStringLiteral("<span style=\"font-size:18px; color:%1;\">%2</span>&nbsp;")
            .arg(css(look_.color), checked ? QStringLiteral("☑") : QStringLiteral("☐"));
    }

    // A tight list item's paragraph runs on the bullet's line.
    QString listItem(const MdNode& li) {
        QString out;
        for (const MdNode& c : li.children) {
            if (c.is("p") && li.children.size() <= 2)
                out += nodes(c.children);
            else
                out += node(c);
        }
        return out;
    }

    QString table(const MdNode& n) {
        QString out = QStringLiteral(
                          "<table cellspacing=\"0\" cellpadding=\"8\" border=\"1\" style=\"border-color:%1; "
                          "border-style:solid; border-collapse:collapse; margin-top:6px; margin-bottom:6px;\">")
                          .arg(css(look_.color, 0.2));
        for (const MdNode& section : n.children) {
            const bool head = section.is("thead");
            for (const MdNode& row : section.children) {
                out += QStringLiteral("<tr>");
                for (const MdNode& cell : row.children) {
                    const QString align = cell.attr(QStringLiteral("align")).value_or(QString());
                    out += head ? QStringLiteral("<th style=\"font-weight:700; background-color:%1;\"%2>")
                                      .arg(css(look_.color, 0.05),
                                           align.isEmpty() ? QString() : QStringLiteral(" align=\"%1\"").arg(align))
                                : QStringLiteral("<td%1>").arg(
                                      align.isEmpty() ? QString() : QStringLiteral(" align=\"%1\"").arg(align));
                    out += nodes(cell.children);
                    out += head ? QStringLiteral("</th>") : QStringLiteral("</td>");
                }
                out += QStringLiteral("</tr>");
            }
        }
        return out + QStringLiteral("</table>");
    }

    const Look& look_;
    TexNumbering& numbering_;
    Dialect dialect_;
};

bool isTexBlockParagraph(const MdNode& n) {
    return n.is("p") && n.children.size() == 1 && n.children.front().is("tex-block");
}

}  // namespace

std::vector<Block> render(const QString& markdown, const Look& look, TexNumbering& numbering, Dialect dialect) {
    gfm::ParseOptions o;
    o.preview = true;
    o.blockSyntaxes = dialect != Dialect::plain;
    o.noOwnInline = dialect == Dialect::plain;
    o.formulasOnly = dialect == Dialect::print;
    const std::vector<MdNode> tree = gfm::parse(markdown, o);
    HtmlWriter writer(look, numbering, dialect);
    std::vector<Block> out;
    QString run;
    auto flush = [&] {
        if (run.isEmpty()) return;
        Block b;
        b.kind = Block::Kind::rich;
        b.html = QStringLiteral("<div style=\"%1\">").arg(writer.base()) + run + QStringLiteral("</div>");
        out.push_back(std::move(b));
        run.clear();
    };
    for (const MdNode& n : tree) {
        if (dialect != Dialect::plain && isTexBlockParagraph(n)) {
            if (dialect == Dialect::print) {
                run += writer.node(n);
                continue;
            }
            flush();
            const TexBlockParts parts = texBlockParts(n.children.front().textContent(), numbering);
            Block b;
            b.kind = Block::Kind::texBlock;
            b.text = parts.tex;
            b.label = parts.label;
            out.push_back(std::move(b));
            continue;
        }
        if (n.is("pre") && dialect != Dialect::print) {
            flush();
            Block b;
            const QString content =
                n.attr(QStringLiteral("data-content")).value_or(n.children.empty() ? n.textContent()
                                                                                   : n.children.front().textContent());
            if (n.attr(QStringLiteral("class")) == QStringLiteral("tessiknotes-details")) {
                static const QRegularExpression summary(QStringLiteral("<summary>(.*?)</summary>"),
                                                        QRegularExpression::DotMatchesEverythingOption);
                b.kind = Block::Kind::details;
                QString body = content;
                if (const QRegularExpressionMatch m = summary.match(content); m.hasMatch()) {
                    b.text = m.captured(1).trimmed();
                    body.remove(m.capturedStart(), m.capturedLength());
                } else {
                    b.text = QStringLiteral("点击展开详情");
                }
                body = body.trimmed();
                if (body.isEmpty()) body = QStringLiteral(" ");
                TexNumbering none;
                const std::vector<Block> inner = render(body, look, none, Dialect::plain);
                for (const Block& ib : inner) b.html += ib.html;
            } else {
                b.kind = Block::Kind::code;
                b.text = content;
                if (b.text.endsWith(u'\n')) b.text.chop(1);
            }
            out.push_back(std::move(b));
            continue;
        }
        if (n.is("hr") && dialect == Dialect::preview) {
            flush();
            out.push_back(Block{Block::Kind::rule, {}, {}, {}, {}});
            continue;
        }
        // Pictures stand on lines of their own; the text around them stays in runs.
        const bool hasPicture = n.is("p") && dialect == Dialect::preview &&
                                std::any_of(n.children.begin(), n.children.end(), [](const MdNode& c) {
                                    return c.is("tessiknotes-img") || c.is("img");
                                });
        if (!hasPicture) {
            run += writer.node(n);
            continue;
        }
        QString para;
        auto flushPara = [&] {
            if (para.trimmed().isEmpty() || para == QLatin1String("<br/>")) {
                para.clear();
                return;
            }
            run += QStringLiteral("<p style=\"margin:0;\">") + para + QStringLiteral("</p>");
            para.clear();
        };
        for (const MdNode& c : n.children) {
            if (c.is("tessiknotes-img")) {
                flushPara();
                const PreviewImage image = readImage(c.attr(QStringLiteral("src")).value_or(QString()),
                                                 c.attr(QStringLiteral("alt")).value_or(QString()));
                if (!image.shown) continue;
                flush();
                Block b;
                b.kind = Block::Kind::image;
                b.image = image;
                out.push_back(std::move(b));
            } else if (c.is("img")) {
                flushPara();
                flush();
                const QString alt = c.attr(QStringLiteral("alt")).value_or(QString());
                Block b;
                b.kind = Block::Kind::placeholder;
                b.text = alt.isEmpty() ? c.attr(QStringLiteral("src")).value_or(QString()) : alt;
                out.push_back(std::move(b));
            } else {
                para += writer.node(c);
            }
        }
        flushPara();
    }
    flush();
    return out;
}

}  // namespace mdpreview
