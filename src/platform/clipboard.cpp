#include "platform/clipboard.h"

#include "utils/instance_slot.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

Clipboard& Clipboard::instance() {
    return InstanceSlot<Clipboard>::getOr([] { return std::make_unique<GuiClipboard>(); });
}

void Clipboard::setInstance(std::unique_ptr<Clipboard> clipboard) {
    InstanceSlot<Clipboard>::exchange(std::move(clipboard));
}

void GuiClipboard::setText(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
}

QString GuiClipboard::text() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    QClipboard* c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}

void MemoryClipboard::setText(const QString& text) {
    QMutexLocker lock(&mutex_);
    text_ = text;
    ++writes_;
}

QString MemoryClipboard::text() const {
    QMutexLocker lock(&mutex_);
    return text_;
}

int MemoryClipboard::writes() const {
    QMutexLocker lock(&mutex_);
    return writes_;
}
