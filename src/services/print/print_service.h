#pragma once
// Sends a laid-out note to a printer and says how it ended: printed,
// cancelled, or failed with a reason the user can read. The print preview's
// printer list stands for the system's print dialog: the app runs without
// Qt Widgets.
#include "platform/printers.h"
#include "services/print/print_document.h"

#include <QtCore/QString>

class PrintService {
public:
    static PrintService& instance();

    // Every page of the layout, in order, on the layout's paper, colour and
    // overlays; the job is named `jobName` in the queue.
    PrintResult printLayout(const PrintLayout& layout, const QString& printerName, const QString& jobName);

    // "Print failed" / "打印失败" and, when the reason is known, why.
    static QString failureText(const PrintResult& result);
};
