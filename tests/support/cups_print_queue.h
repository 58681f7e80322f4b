#pragma once
// A CUPS daemon of the test's own: its files in a temporary folder, reached
// only through a socket there, with one queue whose driver writes each job
// as a PDF file. Nothing of the machine's own print set-up is read or
// changed; the daemon is stopped with the object.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <sys/types.h>

// The file holds a whole PDF: its end marker is written last.
bool endsAsPdf(const QString& path);

class CupsPrintQueue {
public:
    CupsPrintQueue();
    ~CupsPrintQueue();
    CupsPrintQueue(const CupsPrintQueue&) = delete;
    CupsPrintQueue& operator=(const CupsPrintQueue&) = delete;

    // Why this machine cannot have such a queue (CUPS or its PDF driver
    // missing, or not root); empty when it can.
    static QString unavailable();
    // Starts the daemon and adds the queue; false, with why, when it cannot
    // (see unavailable()) or the daemon will not start. While the queue
    // lives no other queue of this machine prints: every driver writes into
    // the same folder, and another test run's jobs carry the same titles.
    bool start(QString* why);
    // For CUPS_SERVER: the programs of the test reach this daemon only.
    QString server() const { return dir_.filePath(QStringLiteral("cups.sock")); }
    static QString printerName() { return QStringLiteral("TessikPdf"); }
    // The PDF the driver wrote for a job whose title starts with
    // `titleStart`, waited for up to `timeoutMs`; empty when none came.
    // Every queue's driver writes into the same folder: the title keeps
    // apart the jobs of tests running beside this one.
    QString waitForPdf(const QString& titleStart, int timeoutMs);
    // The PDFs this queue handed out are removed, here or with the queue;
    // those of other queues (tests running beside this one) stay.
    void removeOutput();

private:
    QString outputFolder() const;

    QTemporaryDir dir_;
    // The lock on the drivers' folder, held while the queue lives.
    int outputLock_ = -1;
    QStringList taken_;
    pid_t pid_ = -1;
    qint64 startedMs_ = 0;
};
