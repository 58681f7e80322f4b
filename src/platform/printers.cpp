#include "platform/printers.h"

#include "platform/printers_module.h"
#include "utils/instance_slot.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtGui/QPainter>

#include <dlfcn.h>

#include <algorithm>

Printers& Printers::instance() {
    return InstanceSlot<Printers>::getOr([] { return std::make_unique<SystemPrinters>(); });
}

void Printers::setInstance(std::unique_ptr<Printers> printers) { InstanceSlot<Printers>::exchange(std::move(printers)); }

namespace tessik::detail_printers {

// Loaded once and kept to the end of the process; null when it is missing.
printers_module::MakePrintSystem makePrintSystem() {
    static const printers_module::MakePrintSystem make = [] {
        // Where the build put it; beside the program when it was moved there.
        QStringList places{QString::fromUtf8(printers_module::builtPath())};
        if (QCoreApplication::instance())
            places << QCoreApplication::applicationDirPath() + u'/' + QFileInfo(places.front()).fileName();
        for (const QString& path : places) {
            void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
            if (!handle) {
                qWarning().noquote() << "[Printers] no print system:" << QString::fromLocal8Bit(dlerror());
                continue;
            }
            if (auto found = reinterpret_cast<printers_module::MakePrintSystem>(
                    dlsym(handle, printers_module::kMakePrintSystemSymbol)))
                return found;
            qWarning().noquote() << "[Printers] no print system in" << path;
        }
        return printers_module::MakePrintSystem(nullptr);
    }();
    return make;
}

}  // namespace tessik::detail_printers

SystemPrinters::SystemPrinters() = default;

SystemPrinters::~SystemPrinters() = default;

Printers* SystemPrinters::system() const {
    QMutexLocker lock(&mutex_);
    if (!system_) {
        if (const printers_module::MakePrintSystem make = tessik::detail_printers::makePrintSystem())
            system_.reset(make());
    }
    return system_.get();
}

QList<PrinterEntry> SystemPrinters::available() const {
    Printers* system = this->system();
    return system ? system->available() : QList<PrinterEntry>{};
}

PrintResult SystemPrinters::print(const PrintJob& job) {
    Printers* system = this->system();
    return system ? system->print(job) : PrintResult::failed(QStringLiteral("unknown_printer"));
}

MemoryPrinters::MemoryPrinters(QList<PrinterEntry> printers) : printers_(std::move(printers)) {}

QList<PrinterEntry> MemoryPrinters::available() const {
    QMutexLocker lock(&mutex_);
    return printers_;
}

PrintResult MemoryPrinters::print(const PrintJob& job) {
    QMutexLocker lock(&mutex_);
    if (job.pageCount <= 0 || !job.paintPage) return PrintResult::failed(QStringLiteral("nothing_to_print"));
    const bool known = std::any_of(printers_.cbegin(), printers_.cend(),
                                   [&](const PrinterEntry& p) { return p.name == job.printerName; });
    if (!known) return PrintResult::failed(QStringLiteral("unknown_printer"));
    if (cancelling_) return PrintResult::cancelled();
    if (failing_) return PrintResult::failed(QStringLiteral("refused"));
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
    return PrintResult::printed();
}

QList<MemoryPrinters::SentJob> MemoryPrinters::sent() const {
    QMutexLocker lock(&mutex_);
    return sent_;
}

void MemoryPrinters::setFailing(bool failing) {
    QMutexLocker lock(&mutex_);
    failing_ = failing;
}

void MemoryPrinters::setCancelling(bool cancelling) {
    QMutexLocker lock(&mutex_);
    cancelling_ = cancelling;
}
