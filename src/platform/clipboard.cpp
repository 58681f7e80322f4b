#include "platform/clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tessik::detail_clipboard {
QMutex g_mutex;

std::unique_ptr<Clipboard>& current() {
    static std::unique_ptr<Clipboard> instance;
    return instance;
}
}  // namespace tessik::detail_clipboard

Clipboard& Clipboard::instance() {
    using namespace tessik::detail_clipboard;
    QMutexLocker lock(&g_mutex);
    auto& c = current();
    if (!c) c = std::make_unique<GuiClipboard>();
    return *c;
}

void Clipboard::setInstance(std::unique_ptr<Clipboard> clipboard) {
    using namespace tessik::detail_clipboard;
    QMutexLocker lock(&g_mutex);
    current() = std::move(clipboard);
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
