#pragma once
// What QPdfWriter cannot write, added in one pass over its bytes with
// libqpdf: the Author entry, the outline (entries pointing at the page and
// height where each heading landed), named destinations and URL links.
#include "export/layout/pdf_layout.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace pdf_post_process {

struct Additions {
    QString author;
    QList<pdf_layout::AnchorRecord> anchors;  // in document order
    QList<pdf_layout::LinkRecord> links;
    QList<QSizeF> pageSizes;  // y is flipped against these
    pdf_layout::RadicalReadings readings;
};

// Raises AppError when the bytes are no PDF libqpdf can read.
QByteArray apply(const QByteArray& pdf, const Additions& additions);

// The text map (ToUnicode CMap) with each radical the readings name read as
// its ideograph; sources and everything else unchanged.
QByteArray rereadRadicals(const QByteArray& cmap, const pdf_layout::RadicalReadings& readings);

// Only http, https, mailto and ftp links are written: a link that would run
// a program or open a local file on a click is left out.
bool isSafeLinkUrl(const QString& url);

}  // namespace pdf_post_process
