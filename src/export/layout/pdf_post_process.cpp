#include "export/layout/pdf_post_process.h"

#include "utils/errors.h"

#include <QtCore/QUrl>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <exception>
#include <vector>

namespace pdf_post_process {

bool isSafeLinkUrl(const QString& url) {
    const QString scheme = QUrl(url.trimmed()).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto") ||
           scheme == QLatin1String("ftp");
}

QByteArray rereadRadicals(const QByteArray& cmap, const pdf_layout::RadicalReadings& readings) {
    if (readings.isEmpty()) return cmap;
    QList<QByteArray> lines = cmap.split('\n');
    enum { outside, range, single } section = outside;
    for (QByteArray& line : lines) {
        const QByteArray t = line.trimmed();
        if (t.endsWith("beginbfrange")) section = range;
        else if (t.endsWith("beginbfchar")) section = single;
        else if (t == "endbfrange" || t == "endbfchar") section = outside;
        if (section == outside || !t.startsWith('<')) continue;
        // Skip the source codes: two of a range, one of a single mapping.
        qsizetype at = 0;
        for (int k = 0; k < (section == range ? 2 : 1) && at >= 0; ++k) {
            at = line.indexOf('>', at);
            if (at >= 0) ++at;
        }
        if (at < 0) continue;
        QByteArray dest = line.mid(at);
        if (section == range && !dest.contains('[')) {
            // One start value counting up: only a one-code range may change.
            const QList<QByteArray> src = line.left(at).simplified().split(' ');
            if (src.size() != 2 || src[0] != src[1]) continue;
        }
        QByteArray out;
        qsizetype i = 0;
        while (i < dest.size()) {
            const qsizetype open = dest.indexOf('<', i);
            if (open < 0) break;
            const qsizetype close = dest.indexOf('>', open);
            if (close < 0) break;
            out += dest.mid(i, open - i);
            QByteArray hexCode = dest.mid(open + 1, close - open - 1);
            bool ok = false;
            const uint code = hexCode.size() == 4 ? hexCode.toUInt(&ok, 16) : 0;
            auto it = ok ? readings.constFind(char32_t(code)) : readings.constEnd();
            if (it != readings.constEnd()) {
                const char32_t c = *it;
                if (c < 0x10000) {
                    hexCode = QByteArray::number(uint(c), 16).toUpper().rightJustified(4, '0');
                } else {
                    const QString pair = QString::fromUcs4(&c, 1);
                    hexCode = QByteArray::number(pair[0].unicode(), 16).toUpper() + QByteArray::number(pair[1].unicode(), 16).toUpper();
                }
            }
            out += '<' + hexCode + '>';
            i = close + 1;
        }
        out += dest.mid(i);
        line = line.left(at) + out;
    }
    return lines.join('\n');
}

namespace tessik_pdf_post_process_detail {

QPDFObjectHandle text(const QString& s) { return QPDFObjectHandle::newUnicodeString(s.toStdString()); }

QPDFObjectHandle destination(const QPDFObjectHandle& page, double y) {
    QPDFObjectHandle dest = QPDFObjectHandle::newArray();
    dest.appendItem(page);
    dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
    dest.appendItem(QPDFObjectHandle::newNull());
    dest.appendItem(QPDFObjectHandle::newReal(y, 2));
    dest.appendItem(QPDFObjectHandle::newNull());
    return dest;
}

struct Entry {
    QPDFObjectHandle object;
    int depth = 0;
    std::vector<int> children;
};

}  // namespace tessik_pdf_post_process_detail

QByteArray apply(const QByteArray& pdf, const Additions& add) {
    namespace d = tessik_pdf_post_process_detail;
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("export.pdf", pdf.constData(), size_t(pdf.size()));
        QPDFObjectHandle trailer = q.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        if (!add.author.isEmpty()) info.replaceKey("/Author", d::text(add.author));

        if (!add.readings.isEmpty()) {
            for (QPDFObjectHandle object : q.getAllObjects()) {
                if (!object.isDictionary() || !object.getKey("/ToUnicode").isStream()) continue;
                QPDFObjectHandle map = object.getKey("/ToUnicode");
                std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
                const QByteArray before(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
                const QByteArray after = rereadRadicals(before, add.readings);
                if (after != before)
                    map.replaceStreamData(after.toStdString(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
            }
        }

        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
        auto flipY = [&](int page, double y) {
            const double h = page < add.pageSizes.size() ? add.pageSizes[page].height() : 842;
            return h - y;
        };
        for (const pdf_layout::LinkRecord& link : add.links) {
            if (link.page < 0 || link.page >= int(pages.size()) || !isSafeLinkUrl(link.url)) continue;
            QPDFObjectHandle page = pages[size_t(link.page)].getObjectHandle();
            QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
            action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
            action.replaceKey("/URI", QPDFObjectHandle::newString(link.url.trimmed().toUtf8().toStdString()));
            QPDFObjectHandle annot = QPDFObjectHandle::newDictionary();
            annot.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            annot.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
            annot.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                           link.rect.left(), flipY(link.page, link.rect.bottom()), link.rect.right(),
                                           flipY(link.page, link.rect.top()))));
            QPDFObjectHandle border = QPDFObjectHandle::newArray();
            for (int i = 0; i < 3; ++i) border.appendItem(QPDFObjectHandle::newInteger(0));
            annot.replaceKey("/Border", border);
            annot.replaceKey("/A", action);
            QPDFObjectHandle annots = page.getKey("/Annots");
            if (!annots.isArray()) {
                annots = QPDFObjectHandle::newArray();
                page.replaceKey("/Annots", annots);
            }
            annots.appendItem(q.makeIndirectObject(annot));
        }

        QPDFObjectHandle root = q.getRoot();
        QPDFObjectHandle dests = QPDFObjectHandle::newDictionary();
        std::vector<d::Entry> entries;
        for (const pdf_layout::AnchorRecord& a : add.anchors) {
            if (a.page < 0 || a.page >= int(pages.size())) continue;
            QPDFObjectHandle dest = d::destination(pages[size_t(a.page)].getObjectHandle(), flipY(a.page, a.y));
            if (!a.name.isEmpty()) dests.replaceKey("/" + QString::fromLatin1(QUrl::toPercentEncoding(a.name)).toStdString(), dest);
            if (a.title.isEmpty()) continue;
            QPDFObjectHandle item = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.replaceKey("/Title", d::text(a.title));
            item.replaceKey("/Dest", dest);
            entries.push_back({item, std::max(0, a.depth), {}});
        }
        if (!dests.getKeys().empty()) root.replaceKey("/Dests", q.makeIndirectObject(dests));
        if (!entries.empty()) {
            QPDFObjectHandle outlines = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
            // Each entry's parent is the nearest earlier entry of a smaller depth.
            std::vector<int> top;
            std::vector<int> stack;
            for (int i = 0; i < int(entries.size()); ++i) {
                while (!stack.empty() && entries[size_t(stack.back())].depth >= entries[size_t(i)].depth) stack.pop_back();
                if (stack.empty()) top.push_back(i);
                else entries[size_t(stack.back())].children.push_back(i);
                stack.push_back(i);
            }
            // Returns the number of descendants.
            std::function<int(QPDFObjectHandle, const std::vector<int>&)> link = [&](QPDFObjectHandle parent,
                                                                                   const std::vector<int>& kids) {
                int count = 0;
                for (size_t k = 0; k < kids.size(); ++k) {
                    QPDFObjectHandle item = entries[size_t(kids[k])].object;
                    item.replaceKey("/Parent", parent);
                    if (k > 0) item.replaceKey("/Prev", entries[size_t(kids[k - 1])].object);
                    if (k + 1 < kids.size()) item.replaceKey("/Next", entries[size_t(kids[k + 1])].object);
                    const std::vector<int>& grand = entries[size_t(kids[k])].children;
                    const int below = link(item, grand);
                    if (!grand.empty()) {
                        item.replaceKey("/First", entries[size_t(grand.front())].object);
                        item.replaceKey("/Last", entries[size_t(grand.back())].object);
                        item.replaceKey("/Count", QPDFObjectHandle::newInteger(below));
                    }
                    count += 1 + below;
                }
                return count;
            };
            const int total = link(outlines, top);
            outlines.replaceKey("/First", entries[size_t(top.front())].object);
            outlines.replaceKey("/Last", entries[size_t(top.back())].object);
            outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(total));
            root.replaceKey("/Outlines", outlines);
        }

        QPDFWriter writer(q);
        writer.setOutputMemory();
        writer.setStaticID(false);
        writer.write();
        std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(out->getBuffer()), qsizetype(out->getSize()));
    } catch (const std::exception& e) {
        throw AppError(QStringLiteral("The PDF could not be finished: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace pdf_post_process
