#include "export/layout/pdf_post_process.h"

#include "utils/errors.h"

#include <QtCore/QUrl>

#include "export/layout/pdf_qpdf_pass.h"

#include <exception>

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

QByteArray apply(const QByteArray& pdf, const Additions& add) {
    pdf_qpdf_pass::Input in;
    in.author = add.author.toStdString();
    auto flipY = [&](int page, double y) {
        const double h = page >= 0 && page < add.pageSizes.size() ? add.pageSizes[page].height() : 842;
        return h - y;
    };
    for (const pdf_layout::LinkRecord& link : add.links) {
        if (!isSafeLinkUrl(link.url)) continue;
        in.links.push_back({link.page, link.rect.left(), flipY(link.page, link.rect.bottom()), link.rect.right(),
                            flipY(link.page, link.rect.top()), link.url.trimmed().toUtf8().toStdString()});
    }
    for (const pdf_layout::AnchorRecord& a : add.anchors) {
        // A name of the PDF's own syntax: its characters outside a plain set escaped.
        const QByteArray name = a.name.isEmpty() ? QByteArray() : QUrl::toPercentEncoding(a.name, {}, "#%/()<>[]{}");
        in.anchors.push_back({a.page, flipY(a.page, a.y), name.toStdString(), a.title.toStdString(), a.depth});
    }
    if (!add.readings.isEmpty()) {
        const pdf_layout::RadicalReadings readings = add.readings;
        in.rewriteTextMap = [readings](const std::string& map) {
            return rereadRadicals(QByteArray::fromStdString(map), readings).toStdString();
        };
    }
    try {
        return QByteArray::fromStdString(pdf_qpdf_pass::apply(pdf.toStdString(), in));
    } catch (const std::exception& e) {
        throw AppError(QStringLiteral("The PDF could not be finished: ") + QString::fromUtf8(e.what()),
                       QStringLiteral("无法完成 PDF 文件：") + QString::fromUtf8(e.what()));
    }
}

}  // namespace pdf_post_process
