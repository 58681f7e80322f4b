#pragma once
// The yes/no questions of the tab operations, answered by the page's view.
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>

class TabDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the tabs of the home page")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // [{"label", "answer"}], left to right.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)

public:
    using QObject::QObject;
    ~TabDialogController() override;
    bool isOpen() const { return open_; }
    QString title() const { return title_; }
    QString text() const { return text_; }
    QVariantList buttons() const { return buttons_; }

    // Shows the question; the answer, or none when it is dismissed (or the
    // page goes away).
    QCoro::Task<std::optional<QString>> ask(QString title, QString text, QList<std::pair<QString, QString>> buttons);
    Q_INVOKABLE void answer(const QString& answer);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

private:
    void finish(std::optional<QString> answer);
    bool open_ = false;
    QString title_;
    QString text_;
    QVariantList buttons_;
    std::function<void(std::optional<QString>)> pending_;
};
