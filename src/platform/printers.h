#pragma once
// The system's printers and a way to send pages to one. The desktop form
// asks the print system (CUPS here) through Qt; the memory form keeps what
// it was sent, for tests and machines without a print system.
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QPageLayout>

#include <functional>
#include <memory>

class QPainter;

struct PrinterEntry {
    QString name;
    // What the print system calls it for people; may be empty.
    QString description;
    bool isDefault = false;
    bool operator==(const PrinterEntry&) const = default;
};

struct PrintJob {
    QString printerName;
    // The document's name in the queue.
    QString title;
    // The paper; the job draws its own margins.
    QPageLayout layout;
    int pageCount = 0;
    // Draws one page with the painter in CSS pixels (96 per inch) from the
    // paper's top-left corner.
    std::function<void(QPainter& painter, int page)> paintPage;
};

enum class PrintStatus { printed, cancelled, failed };

// How a job ended. A failure carries a short token of why, which the view
// turns into words: "unknown_printer", "refused", "printer_error",
// "nothing_to_print".
struct PrintResult {
    PrintStatus status = PrintStatus::failed;
    QString reason;

    static PrintResult printed() { return {PrintStatus::printed, {}}; }
    static PrintResult cancelled() { return {PrintStatus::cancelled, {}}; }
    static PrintResult failed(const QString& why) { return {PrintStatus::failed, why}; }
    explicit operator bool() const { return status == PrintStatus::printed; }
};

class Printers {
public:
    virtual ~Printers() = default;

    // The default printer first.
    virtual QList<PrinterEntry> available() const = 0;
    // Sends every page of the job: printed, or failed with why (an unknown
    // printer, a refused job). Call on the UI thread.
    virtual PrintResult print(const PrintJob& job) = 0;

    static Printers& instance();
    // Replaces the process-wide printers (tests).
    static void setInstance(std::unique_ptr<Printers> printers);
};

// QPrinterInfo and QPrinter, from a module loaded at the first call. Without
// the module there are no printers and every job fails.
class SystemPrinters : public Printers {
public:
    SystemPrinters();
    ~SystemPrinters() override;
    QList<PrinterEntry> available() const override;
    PrintResult print(const PrintJob& job) override;

private:
    Printers* system() const;

    mutable QMutex mutex_;
    mutable std::unique_ptr<Printers> system_;
};

// Printers that exist only in memory; every page sent is kept as a picture.
class MemoryPrinters : public Printers {
public:
    struct SentJob {
        QString printerName;
        QString title;
        QPageLayout layout;
        QList<QImage> pages;  // at 96 dots per inch
    };

    explicit MemoryPrinters(QList<PrinterEntry> printers = {});
    QList<PrinterEntry> available() const override;
    PrintResult print(const PrintJob& job) override;

    QList<SentJob> sent() const;
    // Makes every job fail, as a stopped queue would.
    void setFailing(bool failing);
    // Makes every job end as cancelled, as a user closing the system's
    // dialog would.
    void setCancelling(bool cancelling);

private:
    mutable QMutex mutex_;
    QList<PrinterEntry> printers_;
    QList<SentJob> sent_;
    bool failing_ = false;
    bool cancelling_ = false;
};
