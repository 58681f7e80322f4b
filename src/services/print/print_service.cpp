#include "services/print/print_service.h"

#include "utils/bilingual.h"

#include <QtCore/QDebug>
#include <QtGui/QPainter>

PrintService& PrintService::instance() {
    // Holds no data: one for the process.
    static PrintService service;
    return service;
}

PrintResult PrintService::printLayout(const PrintLayout& layout, const QString& printerName, const QString& jobName) {
    if (printerName.isEmpty()) return PrintResult::failed(QStringLiteral("unknown_printer"));
    PrintJob job;
    job.printerName = printerName;
    job.title = jobName;
    job.layout = layout.setup().layout();
    job.pageCount = layout.pageCount();
    job.paintPage = [&layout](QPainter& painter, int page) { layout.drawPage(painter, page); };
    try {
        PrintResult result = Printers::instance().print(job);
        if (result.status == PrintStatus::failed) qDebug() << "[PrintService] print failed:" << result.reason;
        return result;
    } catch (const std::exception& e) {
        qDebug() << "[PrintService] print error:" << e.what();
        return PrintResult::failed(QStringLiteral("printer_error"));
    }
}

QString PrintService::failureText(const PrintResult& result) {
    const QString head = bilingual(QStringLiteral("Print failed"), QStringLiteral("打印失败"));
    QString why;
    if (result.reason == u"unknown_printer")
        why = bilingual(QStringLiteral("the printer is not available"), QStringLiteral("打印机不可用"));
    else if (result.reason == u"refused")
        why = bilingual(QStringLiteral("the print system refused the job"), QStringLiteral("打印系统拒绝了此任务"));
    else if (result.reason == u"printer_error")
        why = bilingual(QStringLiteral("the printer reported an error"), QStringLiteral("打印机报告了错误"));
    else if (result.reason == u"nothing_to_print")
        why = bilingual(QStringLiteral("there are no pages to print"), QStringLiteral("没有可打印的页面"));
    if (why.isEmpty()) return head;
    return head + bilingual(QStringLiteral(": "), QStringLiteral("：")) + why;
}
