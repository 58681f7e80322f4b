// The printers of the print system through Qt's print support. Built as a
// module of its own (platform/printers_module.h says why).
#include "platform/printers.h"
#include "platform/printers_module.h"

#include <QtCore/QDebug>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <algorithm>

namespace {

class QtPrintSystem : public Printers {
public:
    QList<PrinterEntry> available() const override;
    PrintResult print(const PrintJob& job) override;
};

QList<PrinterEntry> QtPrintSystem::available() const {
    QList<PrinterEntry> out;
    const QString fallback = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.isNull() || info.printerName().isEmpty()) continue;
        out << PrinterEntry{info.printerName(), info.description(), info.isDefault() || info.printerName() == fallback};
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.isDefault && !b.isDefault; });
    return out;
}

PrintResult QtPrintSystem::print(const PrintJob& job) {
    if (job.pageCount <= 0 || !job.paintPage) return PrintResult::failed(QStringLiteral("nothing_to_print"));
    const QPrinterInfo info = QPrinterInfo::printerInfo(job.printerName);
    if (info.isNull()) {
        qDebug() << "[Printers] no printer named" << job.printerName;
        return PrintResult::failed(QStringLiteral("unknown_printer"));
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
        return PrintResult::failed(QStringLiteral("refused"));
    }
    const double scale = printer.resolution() / 96.0;
    for (int i = 0; i < job.pageCount; ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            return PrintResult::failed(QStringLiteral("printer_error"));
        }
        painter.save();
        painter.scale(scale, scale);
        job.paintPage(painter, i);
        painter.restore();
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error) return PrintResult::failed(QStringLiteral("printer_error"));
    return PrintResult::printed();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) Printers* tessik_make_print_system() { return new QtPrintSystem; }
