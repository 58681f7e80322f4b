#include "ui/slides/slide_pptx_exporter.h"

#include "core/backup/zip_archive.h"
#include "utils/errors.h"
#include "utils/office_units.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>

#include <algorithm>
#include <cmath>

namespace tessik::detail_slide_pptx {

const QString kDecl = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QString kNs = QStringLiteral(
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")");
const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kRelType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kPml = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.");
const QString kThemeType = QStringLiteral("application/vnd.openxmlformats-officedocument.theme+xml");

qint64 emu(double px) { return office_units::pxToEmu(px); }
QString num(qint64 v) { return QString::number(v); }

// The group header every shape tree opens with.
QString emptyTreeHead() {
    return QStringLiteral(
        R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>)"
        R"(<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>)");
}

QString relationship(const QString& id, const QString& type, const QString& target) {
    return QStringLiteral(R"(<Relationship Id="%1" Type="%2%3" Target="%4"/>)")
        .arg(id, kRelType, type, SlidePptxExporter::esc(target));
}

QString relationships(const QString& body) {
    return kDecl + QStringLiteral(R"(<Relationships xmlns="%1">)").arg(kRelNs) + body + QStringLiteral("</Relationships>");
}

QString clrMap() {
    return QStringLiteral(
        R"(<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3")"
        R"( accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>)");
}

QString solid(const QString& hex) { return QStringLiteral(R"(<a:solidFill><a:srgbClr val="%1"/></a:solidFill>)").arg(hex); }

QString background(const QString& hex) {
    return QStringLiteral("<p:bg><p:bgPr>") + solid(hex) + QStringLiteral("<a:effectLst/></p:bgPr></p:bg>");
}

QString blankPara() { return QStringLiteral(R"(<a:p><a:endParaRPr lang="en-US"/></a:p>)"); }

struct Para {
    QString text;
    qint64 sz = 0;
    QString colour;
    QString align;
    bool bold = false;
    bool bullet = false;
    std::optional<double> letterSpacingPx;
    std::optional<double> lineHeight;
    int lvl = 0;
    std::optional<double> spaceAfterPx;
};

QString para(const Para& p) {
    QString out = QStringLiteral("<a:p><a:pPr");
    if (p.lvl > 0) out += QStringLiteral(R"( lvl="%1")").arg(p.lvl);
    if (!p.align.isEmpty()) out += QStringLiteral(R"( algn="%1")").arg(p.align);
    out += QLatin1Char('>');
    if (p.lineHeight) out += QStringLiteral(R"(<a:lnSpc><a:spcPct val="%1"/></a:lnSpc>)").arg(std::llround(*p.lineHeight * 100000));
    if (p.spaceAfterPx) out += QStringLiteral(R"(<a:spcAft><a:spcPts val="%1"/></a:spcAft>)").arg(std::llround(*p.spaceAfterPx * 75));
    out += p.bullet ? QStringLiteral(R"(<a:buFont typeface="Arial"/><a:buChar char="•"/>)") : QStringLiteral("<a:buNone/>");
    out += QStringLiteral(R"(</a:pPr><a:r><a:rPr lang="en-US" sz="%1" b="%2")").arg(p.sz).arg(p.bold ? 1 : 0);
    if (p.letterSpacingPx) out += QStringLiteral(R"( spc="%1")").arg(std::llround(*p.letterSpacingPx * 75));
    out += QStringLiteral(R"( dirty="0">)") + solid(p.colour) + QStringLiteral("</a:rPr><a:t>") + SlidePptxExporter::esc(p.text) +
           QStringLiteral("</a:t></a:r></a:p>");
    return out;
}

// The text when present and not empty, else the blank paragraph.
QString optionalPara(const std::optional<QString>& text, qint64 sz, const QString& colour,
                     std::optional<double> lineHeight = std::nullopt) {
    if (!text || text->isEmpty()) return QStringLiteral(R"(<a:p><a:pPr><a:buNone/></a:pPr><a:endParaRPr lang="en-US"/></a:p>)");
    Para p;
    p.text = *text;
    p.sz = sz;
    p.colour = colour;
    p.lineHeight = lineHeight;
    return para(p);
}

QString textBox(int id, const QString& name, qint64 x, qint64 y, qint64 cx, qint64 cy, const char* anchor, const QString& paras) {
    return QStringLiteral(R"(<p:sp><p:nvSpPr><p:cNvPr id="%1" name="%2"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr/></p:nvSpPr>)")
               .arg(id)
               .arg(SlidePptxExporter::esc(name)) +
           QStringLiteral(R"(<p:spPr><a:xfrm><a:off x="%1" y="%2"/><a:ext cx="%3" cy="%4"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>)")
               .arg(num(x), num(y), num(cx), num(cy)) +
           QStringLiteral(R"(<p:txBody><a:bodyPr wrap="square" anchor="%1"><a:normAutofit/></a:bodyPr><a:lstStyle/>)").arg(QLatin1String(anchor)) +
           paras + QStringLiteral("</p:txBody></p:sp>");
}

QString pic(int id, qint64 x, qint64 y, qint64 cx, qint64 cy) {
    return QStringLiteral(R"(<p:pic><p:nvPicPr><p:cNvPr id="%1" name="image"/><p:cNvPicPr><a:picLocks noChangeAspect="1"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>)")
               .arg(id) +
           QStringLiteral(R"(<p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>)") +
           QStringLiteral(R"(<p:spPr><a:xfrm><a:off x="%1" y="%2"/><a:ext cx="%3" cy="%4"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>)")
               .arg(num(x), num(y), num(cx), num(cy));
}

// One slide's shapes; ids count from 2 in the order the shapes are made.
class SlideBuilder {
public:
    SlideBuilder(const SlideTheme& theme, QString faint) : theme_(theme), faint_(std::move(faint)) {}

    QString build(const DeckSlide& s, bool hasImage, int w, int h) {
        const double cw = w - 208, ch = h - 176;
        const QString& layout = s.layout;
        if (layout == QLatin1String("cover")) cover(s, hasImage, w, h);
        else if (layout == QLatin1String("section")) section(s, cw, ch);
        else if (layout == QLatin1String("quote")) quote(s, cw, ch);
        else if (layout == QLatin1String("emphasis")) emphasis(s, cw, ch);
        else if (layout == QLatin1String("closing")) closing(s, cw, ch);
        else if (layout == QLatin1String("table")) table(s, cw, ch);
        else if (layout == QLatin1String("image_text")) imageText(s, hasImage, cw, ch);
        else if (layout == QLatin1String("two_column")) twoColumn(s, cw, ch);
        else bullets(s, cw, ch);
        return out_;
    }

private:
    int id() { return next_++; }
    QString fg() const { return SlidePptxExporter::hex(theme_.foreground); }
    QString muted() const { return SlidePptxExporter::hex(theme_.muted); }
    QString accent() const { return SlidePptxExporter::hex(theme_.accent); }
    bool titleBold() const { return theme_.titleWeight >= 700; }
    QString eyebrowText(const QString& t) const { return theme_.uppercaseEyebrow ? t.toUpper() : t; }

    void rule(double x, double y) {
        out_ += QStringLiteral(R"(<p:sp><p:nvSpPr><p:cNvPr id="%1" name="rule"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>)").arg(id()) +
                QStringLiteral(R"(<p:spPr><a:xfrm><a:off x="%1" y="%2"/><a:ext cx="609600" cy="38100"/></a:xfrm><a:prstGeom prst="roundRect"><a:avLst/></a:prstGeom>)")
                    .arg(num(emu(x)), num(emu(y))) +
                solid(accent()) + QStringLiteral("<a:ln><a:noFill/></a:ln></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>") + blankPara() +
                QStringLiteral("</p:txBody></p:sp>");
    }
    QString title(double px, const QString& colour = {}, const QString& align = {}) const {
        Para p;
        p.text = current_->title;
        p.sz = SlidePptxExporter::sz(px);
        p.colour = colour.isEmpty() ? fg() : colour;
        p.bold = titleBold();
        p.lineHeight = 1.08;
        p.letterSpacingPx = theme_.titleLetterSpacing;
        p.align = align;
        return para(p);
    }
    QString eyebrow(const QString& text) const {
        Para p;
        p.text = eyebrowText(text);
        p.sz = 1500;
        p.colour = accent();
        p.bold = true;
        p.letterSpacingPx = theme_.uppercaseEyebrow ? 2.4 : 0.4;
        return para(p);
    }
    QString bulletParas(const QList<DeckBullet>& list, double top, double nested, double after) const {
        QString out;
        for (const DeckBullet& b : list) {
            Para p;
            p.text = b.text;
            const bool sub = b.level >= 1;
            p.sz = SlidePptxExporter::sz(sub ? nested : top);
            p.colour = sub ? muted() : fg();
            p.lvl = sub ? 1 : 0;
            p.bullet = true;
            p.lineHeight = 1.3;
            p.spaceAfterPx = after;
            out += para(p);
        }
        return out;
    }
    QString box(const char* name, double x, double y, double cw, double ch, const char* anchor, const QString& paras) {
        return textBox(id(), QLatin1String(name), emu(x), emu(y), emu(cw), emu(ch), anchor, paras);
    }

    void bullets(const DeckSlide& s, double cw, double ch) {
        current_ = &s;
        out_ += box("title", 104, 88, cw, 120, "t", title(50));
        rule(104, 212);
        const QString body = bulletParas(s.bullets, 32, 26, 14);
        out_ += box("body", 104, 238, cw, ch - 150, "t", body.isEmpty() ? blankPara() : body);
    }
    void twoColumn(const DeckSlide& s, double cw, double ch) {
        current_ = &s;
        out_ += box("title", 104, 88, cw, 120, "t", title(48));
        rule(104, 212);
        const int split = int((s.bullets.size() + 1) / 2);
        const double colW = (cw - 56) / 2;
        const QString left = bulletParas(s.bullets.mid(0, split), 28, 24, 12);
        const QString right = bulletParas(s.bullets.mid(split), 28, 24, 12);
        out_ += box("colL", 104, 238, colW, ch - 150, "t", left.isEmpty() ? blankPara() : left);
        out_ += box("colR", colW + 160, 238, colW, ch - 150, "t", right.isEmpty() ? blankPara() : right);
    }
    void imageText(const DeckSlide& s, bool hasImage, double cw, double ch) {
        current_ = &s;
        const double tw = hasImage ? 0.52 * cw : cw;
        out_ += box("text", 104, 88, tw, ch, "ctr", title(44) + bulletParas(s.bullets, 28, 24, 12));
        if (hasImage) out_ += pic(id(), emu(104 + tw + 48), emu(88), emu(cw - tw - 48), emu(ch));
    }
    void table(const DeckSlide& s, double cw, double ch) {
        current_ = &s;
        out_ += box("title", 104, 88, cw, 110, "t", title(48));
        rule(104, 202);
        Json rows = Json::array();
        if (s.table && s.table->is_object()) {
            const auto it = s.table->find("rows");
            if (it != s.table->end() && !it->is_null()) {
                if (!it->is_array()) {
                    throw TypeError(QStringLiteral("A slide's table has rows that are not a list."),
                                    QStringLiteral("幻灯片表格的行不是列表。"));
                }
                rows = *it;
            }
        }
        if (rows.empty()) {
            out_ += box("tableEmpty", 104, 228, cw, ch - 140, "t", optionalPara(s.body, 2100, muted()));
            return;
        }
        int columns = 1;
        for (const Json& r : rows) {
            if (r.is_array()) columns = std::max(columns, int(r.size()));
        }
        const qint64 colW = emu(cw / columns);
        const qint64 rowH = emu(std::clamp((ch - 160) / double(rows.size()), 40.0, 120.0));
        QString t = QStringLiteral(
            R"(<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="%1" name="table"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp="1"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr>)")
                        .arg(id());
        t += QStringLiteral(R"(<p:xfrm><a:off x="%1" y="%2"/><a:ext cx="%3" cy="%4"/></p:xfrm>)")
                 .arg(num(emu(104)), num(emu(238)), num(emu(cw)), num(rowH * qint64(rows.size())));
        t += QStringLiteral(R"(<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl>)"
                            R"(<a:tblPr firstRow="0" bandRow="0"><a:tableStyleId>{5940675A-B579-460E-94D1-54222C63F5DA}</a:tableStyleId></a:tblPr><a:tblGrid>)");
        for (int j = 0; j < columns; ++j) t += QStringLiteral(R"(<a:gridCol w="%1"/>)").arg(colW);
        t += QStringLiteral("</a:tblGrid>");
        for (size_t i = 0; i < rows.size(); ++i) {
            const Json& row = rows[i];
            const bool last = i + 1 == rows.size();
            t += QStringLiteral(R"(<a:tr h="%1">)").arg(rowH);
            for (int j = 0; j < columns; ++j) {
                QString text;
                if (row.is_array() && size_t(j) < row.size()) {
                    const Json& cell = row[size_t(j)];
                    if (cell.is_string()) text = QString::fromStdString(cell.get<std::string>());
                    else if (!cell.is_null()) text = json::dumpString(cell);
                }
                Para p;
                p.text = text;
                p.sz = i == 0 ? 1800 : 1650;
                p.colour = i == 0 ? fg() : muted();
                p.bold = i == 0;
                t += QStringLiteral("<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>") + para(p) + QStringLiteral("</a:txBody>");
                t += last ? QStringLiteral(R"(<a:tcPr anchor="ctr"/>)")
                          : QStringLiteral(R"(<a:tcPr anchor="ctr"><a:lnB w="6350" cap="flat" cmpd="sng">)") + solid(faint_) +
                                QStringLiteral("</a:lnB></a:tcPr>");
                t += QStringLiteral("</a:tc>");
            }
            t += QStringLiteral("</a:tr>");
        }
        t += QStringLiteral("</a:tbl></a:graphicData></a:graphic></p:graphicFrame>");
        out_ += t;
    }
    void quote(const DeckSlide& s, double cw, double ch) {
        current_ = &s;
        Para mark;
        mark.text = QStringLiteral("“");
        mark.sz = 9000;
        mark.colour = accent();
        mark.bold = true;
        mark.lineHeight = 0.8;
        Para said;
        said.text = s.body ? *s.body : s.title;
        said.sz = 3450;
        said.colour = fg();
        said.lineHeight = 1.3;
        QString paras = para(mark) + para(said);
        if (s.subtitle && !s.subtitle->isEmpty()) {
            Para by;
            by.text = QStringLiteral("— ") + *s.subtitle;
            by.sz = 1950;
            by.colour = muted();
            paras += para(by);
        }
        out_ += box("quote", 104, 88, cw, ch, "ctr", paras);
    }
    void emphasis(const DeckSlide& s, double cw, double ch) {
        current_ = &s;
        QString paras;
        if (!s.title.isEmpty()) paras += eyebrow(s.title);
        Para value;
        value.text = s.emphasis ? s.emphasis->value : QString();
        value.sz = 10500;
        value.colour = accent();
        value.bold = true;
        value.lineHeight = 0.95;
        value.letterSpacingPx = -2;
        paras += para(value);
        if (s.emphasis && s.emphasis->label && !s.emphasis->label->isEmpty()) {
            Para label;
            label.text = *s.emphasis->label;
            label.sz = 2250;
            label.colour = muted();
            label.lineHeight = 1.3;
            paras += para(label);
        }
        out_ += box("emphasis", 104, 88, cw, ch, "ctr", paras);
    }
    void section(const DeckSlide& s, double cw, double ch) {
        current_ = &s;
        out_ += box("section", 104, 88, cw, ch, "ctr",
                    eyebrow(QStringLiteral("Section")) + title(60) + optionalPara(s.body, 2100, muted(), 1.4));
    }
    void closing(const DeckSlide& s, double cw, double ch) {
        current_ = &s;
        QString paras = title(60, {}, QStringLiteral("ctr"));
        if (s.body && !s.body->isEmpty()) {
            Para body;
            body.text = *s.body;
            body.sz = 2100;
            body.colour = muted();
            body.align = QStringLiteral("ctr");
            body.lineHeight = 1.4;
            paras += para(body);
        }
        out_ += box("closing", 104, 88, cw, ch, "ctr", paras);
        rule((cw - 64) / 2 + 104, 0.56 * ch + 88);
    }
    void cover(const DeckSlide& s, bool hasImage, int w, int h) {
        current_ = &s;
        if (hasImage) out_ += pic(id(), 0, 0, emu(w), emu(h));
        rule(104, 0.52 * h - 30);
        const QString titleColour = hasImage ? QStringLiteral("FFFFFF") : fg();
        const QString subColour = hasImage ? QStringLiteral("F2F2F2") : muted();
        out_ += box("title", 104, 0.52 * h, w - 208, 0.4 * h, "t", title(72, titleColour) + optionalPara(s.subtitle, 2100, subColour, 1.3));
    }

    const SlideTheme& theme_;
    QString faint_;
    const DeckSlide* current_ = nullptr;
    QString out_;
    int next_ = 2;
};

QString theme1(const SlideTheme& t) {
    auto c = [](const char* slot, const QColor& colour) {
        return QStringLiteral("<a:%1><a:srgbClr val=\"%2\"/></a:%1>").arg(QLatin1String(slot), SlidePptxExporter::hex(colour));
    };
    QString out = kDecl + QStringLiteral(R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Tessik"><a:themeElements><a:clrScheme name="Tessik">)");
    out += c("dk1", t.foreground) + c("lt1", t.background) + c("dk2", t.muted) + c("lt2", t.background) + c("accent1", t.accent) +
           c("accent2", t.accent) + c("accent3", t.muted) + c("accent4", t.foreground) + c("accent5", t.accent) + c("accent6", t.muted) +
           c("hlink", t.accent) + c("folHlink", t.muted);
    out += QStringLiteral(R"(</a:clrScheme><a:fontScheme name="Tessik">)"
                          R"(<a:majorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>)"
                          R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>)"
                          R"(<a:fmtScheme name="Tessik"><a:fillStyleLst>)");
    const QString ph = QStringLiteral(R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)");
    out += ph + ph + ph + QStringLiteral("</a:fillStyleLst><a:lnStyleLst>");
    for (const char* w : {"6350", "12700", "19050"}) out += QStringLiteral(R"(<a:ln w="%1">)").arg(QLatin1String(w)) + ph + QStringLiteral("</a:ln>");
    out += QStringLiteral("</a:lnStyleLst><a:effectStyleLst>");
    for (int i = 0; i < 3; ++i) out += QStringLiteral("<a:effectStyle><a:effectLst/></a:effectStyle>");
    out += QStringLiteral("</a:effectStyleLst><a:bgFillStyleLst>") + ph + ph + ph +
           QStringLiteral("</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>");
    return out;
}

QString notesMaster() {
    QString out = kDecl + QStringLiteral("<p:notesMaster") + kNs + QStringLiteral("><p:cSld>") + background(QStringLiteral("FFFFFF")) +
                  QStringLiteral("<p:spTree>") + emptyTreeHead() + QStringLiteral("</p:spTree></p:cSld>") + clrMap() +
                  QStringLiteral("<p:notesStyle>");
    for (int i = 1; i <= 9; ++i) {
        out += QStringLiteral(R"(<a:lvl%1pPr><a:defRPr sz="1200">)").arg(i) + solid(QStringLiteral("000000")) +
               QStringLiteral("</a:defRPr></a:lvl%1pPr>").arg(i);
    }
    return out + QStringLiteral("</p:notesStyle></p:notesMaster>");
}

QString notesSlide(const QString& notes) {
    QString paras;
    for (const QString& line : notes.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            paras += blankPara();
        } else {
            paras += QStringLiteral(R"(<a:p><a:r><a:rPr lang="en-US" dirty="0"/><a:t>)") + SlidePptxExporter::esc(line) +
                     QStringLiteral("</a:t></a:r></a:p>");
        }
    }
    return kDecl + QStringLiteral("<p:notes") + kNs + QStringLiteral("><p:cSld><p:spTree>") + emptyTreeHead() +
           QStringLiteral(R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Notes Placeholder 1"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>)"
                          R"(<p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr>)"
                          R"(<p:spPr><a:xfrm><a:off x="457200" y="3886200"/><a:ext cx="5943600" cy="4800600"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>)"
                          R"(<p:txBody><a:bodyPr/><a:lstStyle/>)") +
           paras + QStringLiteral("</p:txBody></p:sp></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:notes>");
}

QString contentTypeOf(const QString& ext) {
    static const QHash<QString, QString> types{{QStringLiteral("png"), QStringLiteral("image/png")},
                                               {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
                                               {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
                                               {QStringLiteral("gif"), QStringLiteral("image/gif")},
                                               {QStringLiteral("webp"), QStringLiteral("image/webp")},
                                               {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
                                               {QStringLiteral("heic"), QStringLiteral("image/heic")}};
    return types.value(ext, QStringLiteral("image/png"));
}

}  // namespace tessik::detail_slide_pptx

SlidePptxExporter::SlidePptxExporter(DeckSpec deck, SlideTheme theme, SlideMediaResolver resolveMedia)
    : deck_(std::move(deck)), theme_(std::move(theme)), resolveMedia_(std::move(resolveMedia)) {}

QString SlidePptxExporter::esc(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            // A pair is one character; a lone half is nothing XML can hold.
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate()) continue;
        // One stray control character would make the part unreadable to every program.
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

QString SlidePptxExporter::hex(const QColor& c) {
    return QStringLiteral("%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

qint64 SlidePptxExporter::sz(double px) { return std::llround(px * 75); }

QString SlidePptxExporter::faintLineHex() const {
    auto mix = [](int m, int b) { return std::clamp(int(std::lround(0.25 * m + 0.75 * b)), 0, 255); };
    return hex(QColor(mix(theme_.muted.red(), theme_.background.red()), mix(theme_.muted.green(), theme_.background.green()),
                      mix(theme_.muted.blue(), theme_.background.blue())));
}

QString SlidePptxExporter::extOf(const QString& resourceId, const std::optional<QString>& mime) {
    const qsizetype dot = resourceId.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot < resourceId.size() - 1 && resourceId.size() - dot - 1 <= 4) return resourceId.mid(dot + 1).toLower();
    const QString m = mime.value_or(QString());
    if (m == QLatin1String("image/jpeg")) return QStringLiteral("jpg");
    if (m == QLatin1String("image/gif")) return QStringLiteral("gif");
    if (m == QLatin1String("image/webp")) return QStringLiteral("webp");
    return QStringLiteral("png");
}

QString SlidePptxExporter::slideXml(const DeckSlide& slide, const QString& mediaPath, int w, int h) const {
    using namespace tessik::detail_slide_pptx;
    SlideBuilder shapes(theme_, faintLineHex());
    return kDecl + QStringLiteral("<p:sld") + kNs + QStringLiteral("><p:cSld>") + background(hex(theme_.background)) +
           QStringLiteral("<p:spTree>") + emptyTreeHead() + shapes.build(slide, !mediaPath.isEmpty(), w, h) +
           QStringLiteral("</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>");
}

QCoro::Task<std::optional<QByteArray>> SlidePptxExporter::build(SlideExportProgress onProgress) {
    using namespace tessik::detail_slide_pptx;
    if (deck_.slides.isEmpty()) co_return std::nullopt;
    const QSize canvas = slideCanvasFor(deck_.aspectRatio);
    const int w = canvas.width(), h = canvas.height();

    // The pictures, one at a time in slide order; one entry per slide that shows one.
    QMap<int, QString> slideMedia;
    QList<std::pair<QString, QByteArray>> mediaBytes;
    QStringList extensions;
    int k = 0;
    for (int i = 0; i < deck_.slides.size(); ++i) {
        const DeckSlide& s = deck_.slides[i];
        if (!s.media || s.media->resourceId.isEmpty() || !resolveMedia_) continue;
        const QString resourceId = s.media->resourceId;
        const std::optional<QString> mime = s.media->mime;
        std::optional<QByteArray> bytes = co_await resolveMedia_(resourceId);
        if (!bytes || bytes->isEmpty()) continue;
        const QString ext = extOf(resourceId, mime);
        const QString path = QStringLiteral("ppt/media/image%1.%2").arg(++k).arg(ext);
        slideMedia.insert(i, path);
        mediaBytes.append({path, std::move(*bytes)});
        if (!extensions.contains(ext)) extensions << ext;
    }
    const int n = int(deck_.slides.size());
    QList<int> notesSlides;
    for (int i = 0; i < n; ++i) {
        if (!deck_.slides[i].speakerNotes.trimmed().isEmpty()) notesSlides << i + 1;
    }
    const bool hasNotes = !notesSlides.isEmpty();

    QList<zip_archive::MemoryEntry> entries;
    auto add = [&entries](const QString& name, const QString& xml) { entries.append({name, xml.toUtf8(), 0644}); };

    QString types = kDecl + QStringLiteral(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)") +
                    QStringLiteral(R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)") +
                    QStringLiteral(R"(<Default Extension="xml" ContentType="application/xml"/>)");
    for (const QString& ext : extensions) {
        types += QStringLiteral(R"(<Default Extension="%1" ContentType="%2"/>)").arg(esc(ext), contentTypeOf(ext));
    }
    auto override = [&types](const QString& part, const QString& type) {
        types += QStringLiteral(R"(<Override PartName="%1" ContentType="%2"/>)").arg(part, type);
    };
    override(QStringLiteral("/ppt/presentation.xml"), kPml + QStringLiteral("presentation.main+xml"));
    override(QStringLiteral("/ppt/presProps.xml"), kPml + QStringLiteral("presProps+xml"));
    override(QStringLiteral("/ppt/theme/theme1.xml"), kThemeType);
    override(QStringLiteral("/ppt/slideMasters/slideMaster1.xml"), kPml + QStringLiteral("slideMaster+xml"));
    override(QStringLiteral("/ppt/slideLayouts/slideLayout1.xml"), kPml + QStringLiteral("slideLayout+xml"));
    for (int i = 1; i <= n; ++i) override(QStringLiteral("/ppt/slides/slide%1.xml").arg(i), kPml + QStringLiteral("slide+xml"));
    if (hasNotes) {
        override(QStringLiteral("/ppt/theme/theme2.xml"), kThemeType);
        override(QStringLiteral("/ppt/notesMasters/notesMaster1.xml"), kPml + QStringLiteral("notesMaster+xml"));
        for (int i : notesSlides) override(QStringLiteral("/ppt/notesSlides/notesSlide%1.xml").arg(i), kPml + QStringLiteral("notesSlide+xml"));
    }
    add(QStringLiteral("[Content_Types].xml"), types + QStringLiteral("</Types>"));
    add(QStringLiteral("_rels/.rels"), relationships(relationship(QStringLiteral("rId1"), QStringLiteral("officeDocument"),
                                                                    QStringLiteral("ppt/presentation.xml"))));

    QString pres = kDecl + QStringLiteral("<p:presentation") + kNs +
                   QStringLiteral(R"(><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>)");
    if (hasNotes) pres += QStringLiteral(R"(<p:notesMasterIdLst><p:notesMasterId r:id="rId%1"/></p:notesMasterIdLst>)").arg(n + 4);
    pres += QStringLiteral("<p:sldIdLst>");
    for (int i = 0; i < n; ++i) pres += QStringLiteral(R"(<p:sldId id="%1" r:id="rId%2"/>)").arg(256 + i).arg(i + 2);
    pres += QStringLiteral(R"(</p:sldIdLst><p:sldSz cx="%1" cy="%2"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>)")
                .arg(num(emu(w)), num(emu(h)));
    add(QStringLiteral("ppt/presentation.xml"), pres);

    QString presRels = relationship(QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("slideMasters/slideMaster1.xml"));
    for (int i = 1; i <= n; ++i) {
        presRels += relationship(QStringLiteral("rId%1").arg(i + 1), QStringLiteral("slide"), QStringLiteral("slides/slide%1.xml").arg(i));
    }
    presRels += relationship(QStringLiteral("rId%1").arg(n + 2), QStringLiteral("presProps"), QStringLiteral("presProps.xml"));
    presRels += relationship(QStringLiteral("rId%1").arg(n + 3), QStringLiteral("theme"), QStringLiteral("theme/theme1.xml"));
    if (hasNotes) {
        presRels += relationship(QStringLiteral("rId%1").arg(n + 4), QStringLiteral("notesMaster"), QStringLiteral("notesMasters/notesMaster1.xml"));
    }
    add(QStringLiteral("ppt/_rels/presentation.xml.rels"), relationships(presRels));
    add(QStringLiteral("ppt/presProps.xml"), kDecl + QStringLiteral("<p:presentationPr") + kNs + QStringLiteral("/>"));
    const QString theme = theme1(theme_);
    add(QStringLiteral("ppt/theme/theme1.xml"), theme);
    add(QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
        kDecl + QStringLiteral("<p:sldMaster") + kNs + QStringLiteral("><p:cSld>") + background(hex(theme_.background)) +
            QStringLiteral("<p:spTree>") + emptyTreeHead() + QStringLiteral("</p:spTree></p:cSld>") + clrMap() +
            QStringLiteral(R"(<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>)"));
    add(QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
        relationships(relationship(QStringLiteral("rId1"), QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml")) +
                      relationship(QStringLiteral("rId2"), QStringLiteral("theme"), QStringLiteral("../theme/theme1.xml"))));
    add(QStringLiteral("ppt/slideLayouts/slideLayout1.xml"),
        kDecl + QStringLiteral("<p:sldLayout") + kNs + QStringLiteral(R"( type="blank" preserve="1"><p:cSld name="Blank"><p:spTree>)") +
            emptyTreeHead() + QStringLiteral("</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>"));
    add(QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
        relationships(relationship(QStringLiteral("rId1"), QStringLiteral("slideMaster"), QStringLiteral("../slideMasters/slideMaster1.xml"))));
    if (hasNotes) {
        add(QStringLiteral("ppt/theme/theme2.xml"), theme);
        add(QStringLiteral("ppt/notesMasters/notesMaster1.xml"), notesMaster());
        add(QStringLiteral("ppt/notesMasters/_rels/notesMaster1.xml.rels"),
            relationships(relationship(QStringLiteral("rId1"), QStringLiteral("theme"), QStringLiteral("../theme/theme2.xml"))));
    }

    for (int i = 0; i < n; ++i) {
        const int number = i + 1;
        const DeckSlide& s = deck_.slides[i];
        const QString media = slideMedia.value(i);
        add(QStringLiteral("ppt/slides/slide%1.xml").arg(number), slideXml(s, media, w, h));
        QString rels = relationship(QStringLiteral("rId1"), QStringLiteral("slideLayout"), QStringLiteral("../slideLayouts/slideLayout1.xml"));
        if (!media.isEmpty()) {
            rels += relationship(QStringLiteral("rId2"), QStringLiteral("image"), QStringLiteral("../media/") + media.mid(QStringLiteral("ppt/media/").size()));
        }
        const bool notes = notesSlides.contains(number);
        if (notes) {
            rels += relationship(media.isEmpty() ? QStringLiteral("rId2") : QStringLiteral("rId3"), QStringLiteral("notesSlide"),
                                 QStringLiteral("../notesSlides/notesSlide%1.xml").arg(number));
        }
        add(QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(number), relationships(rels));
        if (notes) {
            add(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(number), notesSlide(s.speakerNotes));
            add(QStringLiteral("ppt/notesSlides/_rels/notesSlide%1.xml.rels").arg(number),
                relationships(relationship(QStringLiteral("rId1"), QStringLiteral("notesMaster"), QStringLiteral("../notesMasters/notesMaster1.xml"))));
        }
        if (onProgress) onProgress(number, n);
    }
    for (auto& [path, bytes] : mediaBytes) entries.append({path, bytes, 0644});
    co_return std::optional<QByteArray>(zip_archive::writeToMemory(entries, 1));
}
