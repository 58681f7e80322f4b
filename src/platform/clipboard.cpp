#include "platform/clipboard.h"

#include "utils/instance_slot.h"

#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

Clipboard& Clipboard::instance() {
    return InstanceSlot<Clipboard>::getOr([] { return std::make_unique<GuiClipboard>(); });
}

void Clipboard::setInstance(std::unique_ptr<Clipboard> clipboard) {
    InstanceSlot<Clipboard>::exchange(std::move(clipboard));
}

bool Clipboard::trySetText(const QString& text) {
    setText(text);
    return this->text() == text;
}

QString Clipboard::html() const {
    return QString::fromUtf8(data(QStringLiteral("text/html")));
}

QList<QUrl> Clipboard::uriList() const {
    QList<QUrl> out;
    const QString list = QString::fromUtf8(data(QStringLiteral("text/uri-list")));
    for (const QString& raw : list.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QUrl url(line);
        if (url.isValid()) out << url;
    }
    return out;
}

bool GuiClipboard::setPng(const QByteArray& png) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return false;
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    // Also as an image, for programs that take only the image kinds.
    const QImage image = QImage::fromData(png, "PNG");
    if (!image.isNull()) mime->setImageData(image);
    c->setMimeData(mime);
    return c->mimeData() && c->mimeData()->hasFormat(QStringLiteral("image/png"));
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

QStringList GuiClipboard::formats() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    QClipboard* c = QGuiApplication::clipboard();
    const QMimeData* m = c ? c->mimeData() : nullptr;
    return m ? m->formats() : QStringList();
}

QByteArray GuiClipboard::data(const QString& mimeType) const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    QClipboard* c = QGuiApplication::clipboard();
    const QMimeData* m = c ? c->mimeData() : nullptr;
    return m ? m->data(mimeType) : QByteArray();
}

void MemoryClipboard::setText(const QString& text) {
    QMutexLocker lock(&mutex_);
    if (failWrites_) return;
    text_ = text;
    data_.clear();
    ++writes_;
}

QStringList MemoryClipboard::formats() const {
    QMutexLocker lock(&mutex_);
    QStringList out;
    if (!text_.isEmpty()) out << QStringLiteral("text/plain");
    for (const auto& [type, bytes] : data_) out << type;
    return out;
}

QByteArray MemoryClipboard::data(const QString& mimeType) const {
    QMutexLocker lock(&mutex_);
    if (mimeType == u"text/plain") return text_.toUtf8();
    for (const auto& [type, bytes] : data_)
        if (type == mimeType) return bytes;
    return {};
}

void MemoryClipboard::setData(const QString& mimeType, const QByteArray& bytes) {
    QMutexLocker lock(&mutex_);
    for (auto& entry : data_) {
        if (entry.first == mimeType) {
            entry.second = bytes;
            return;
        }
    }
    data_.append({mimeType, bytes});
}

QString MemoryClipboard::text() const {
    QMutexLocker lock(&mutex_);
    return text_;
}

bool MemoryClipboard::trySetText(const QString& text) {
    {
        QMutexLocker lock(&mutex_);
        if (failWrites_) return false;
    }
    setText(text);
    return true;
}

bool MemoryClipboard::setPng(const QByteArray& png) {
    QMutexLocker lock(&mutex_);
    if (failWrites_) return false;
    text_.clear();
    data_ = {{QStringLiteral("image/png"), png}};
    ++writes_;
    return true;
}

void MemoryClipboard::setFailWrites(bool fail) {
    QMutexLocker lock(&mutex_);
    failWrites_ = fail;
}

int MemoryClipboard::writes() const {
    QMutexLocker lock(&mutex_);
    return writes_;
}
