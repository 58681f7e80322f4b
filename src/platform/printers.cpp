#include "platform/printers.h"

#include "utils/instance_slot.h"

#include <QtCore/QDebug>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <algorithm>

Printers& Printers::instance() {
    return InstanceSlot<Printers>::getOr([] { return std::make_unique<SystemPrinters>(); });
}

void Printers::setInstance(std::unique_ptr<Printers> printers) { InstanceSlot<Printers>::exchange(std::move(printers)); }

QList<PrinterEntry> SystemPrinters::available() const {
    QList<PrinterEntry> out;
    const QString fallback = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.isNull() || info.printerName().isEmpty()) continue;
        out << PrinterEntry{info.printerName(), info.description(), info.isDefault() || info.printerName() == fallback};
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.isDefault && !b.isDefault; });
    return out;
}

bool SystemPrinters::print(const PrintJob& job) {
    if (job.pageCount <= 0 || !job.paintPage) return false;
    const QPrinterInfo info = QPrinterInfo::printerInfo(job.printerName);
    if (info.isNull()) {
        qDebug() << "[Printers] no printer named" << job.printerName;
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(job.title);
    printer.setCreator(QStringLiteral("Tessik Notes"));
    printer.setFullPage(true);
    QPageLayout layout = job.layout;
    layout.setMargins(QMarginsF());
    layout.setMinimumMargins(QMarginsF());
    if (!printer.setPageLayout(layout)) printer.setPageSize(job.layout.pageSize());
    QPainter painter;
    if (!painter.begin(&printer)) {
        qDebug() << "[Printers] the print system refused the job for" << job.printerName;
        return false;
    }
    const double scale = printer.resolution() / 96.0;
    for (int i = 0; i < job.pageCount; ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        painter.save();
        painter.scale(scale, scale);
        job.paintPage(painter, i);
        painter.restore();
    }
    return painter.end() && printer.printerState() != QPrinter::Error;
}

MemoryPrinters::MemoryPrinters(QList<PrinterEntry> printers) : printers_(std::move(printers)) {}

QList<PrinterEntry> MemoryPrinters::available() const {
    QMutexLocker lock(&mutex_);
    return printers_;
}

bool MemoryPrinters::print(const PrintJob& job) {
    QMutexLocker lock(&mutex_);
    if (failing_ || job.pageCount <= 0 || !job.paintPage) return false;
    const bool known = std::any_of(printers_.cbegin(), printers_.cend(),
                                   [&](const PrinterEntry& p) { return p.name == job.printerName; });
    if (!known) return false;
    SentJob sent{job.printerName, job.title, job.layout, {}};
    const QSizeF paper = job.layout.fullRect(QPageLayout::Inch).size() * 96.0;
    for (int i = 0; i < job.pageCount; ++i) {
        QImage page(paper.toSize(), QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        QPainter painter(&page);
        job.paintPage(painter, i);
        painter.end();
        sent.pages << page;
    }
    sent_ << sent;
    return true;
}

QList<MemoryPrinters::SentJob> MemoryPrinters::sent() const {
    QMutexLocker lock(&mutex_);
    return sent_;
}

void MemoryPrinters::setFailing(bool failing) {
    QMutexLocker lock(&mutex_);
    failing_ = failing;
}
