#pragma once
// The quit confirmation: the page asks, the dialog view answers. Texts follow
// the interface language.
#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QuitDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(QString title READ title NOTIFY openChanged)
    Q_PROPERTY(QString message READ message NOTIFY openChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY openChanged)
    Q_PROPERTY(QString quitText READ quitText NOTIFY openChanged)

public:
    using QObject::QObject;
    ~QuitDialogController() override;

    // Opens the dialog; true only for "Quit", false for "Cancel", none when
    // it was closed without an answer.
    QCoro::Task<std::optional<bool>> ask();
    bool isOpen() const { return bool(pending_); }

    // The view's buttons.
    Q_INVOKABLE void answer(bool quit);
    Q_INVOKABLE void dismiss();

    static QString title();
    static QString message();
    static QString cancelText();
    static QString quitText();

Q_SIGNALS:
    void openChanged();

private:
    void finish(std::optional<bool> value);
    std::shared_ptr<QPromise<std::optional<bool>>> pending_;
};
