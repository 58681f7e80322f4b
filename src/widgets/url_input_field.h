#pragma once
// The address field of a remote service (the view is UrlInputField.qml): the
// user edits the host and path, the scheme stands before them and a menu
// switches it. A typed or pasted scheme moves out of the text, trailing
// slashes go when the field loses focus, a bad address shows an error, and an
// unencrypted address of another machine a warning. The owner gets the full
// address after every change and, through an outside controller, keeps it.
#include "widgets/text_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

class UrlInputFieldState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The owner's controller of the full address; two-way.
    Q_PROPERTY(TextController* controller READ controller WRITE setController NOTIFY inputsChanged)
    // The full address to start from without a controller; undefined for none.
    Q_PROPERTY(QVariant initialValue READ initialValueForView WRITE setInitialValueFromView NOTIFY inputsChanged)
    Q_PROPERTY(QString hostPath READ hostPath NOTIFY changed)
    Q_PROPERTY(QString scheme READ scheme NOTIFY changed)
    Q_PROPERTY(QString fullUrl READ fullUrl NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString switchTooltip READ switchTooltip CONSTANT)
    // [{value, label, icon, insecure}] of the scheme menu.
    Q_PROPERTY(QVariantList schemeEntries READ schemeEntries CONSTANT)

public:
    explicit UrlInputFieldState(QObject* parent = nullptr);
    ~UrlInputFieldState() override;

    void classBegin() override {}
    // Takes the controller's address, else the initial value, else nothing.
    void componentComplete() override;

    TextController* controller() const { return controller_; }
    // A new controller: its address replaces the field's when it differs.
    void setController(TextController* controller);
    std::optional<QString> initialValue() const { return initialValue_; }
    // Followed only while no controller is given.
    void setInitialValue(std::optional<QString> value);

    QString hostPath() const { return hostPath_; }
    QString scheme() const { return scheme_; }
    bool insecureWarning() const { return insecureWarning_; }
    std::optional<QString> error() const { return error_; }
    // The scheme, "://" and the host and path as typed; empty with no host.
    QString fullUrl() const;
    // The error, else the warning for an unencrypted remote address, else empty.
    QString message() const;

    // The user changed the host and path (typing, pasting, deleting).
    Q_INVOKABLE void edit(const QString& text);
    Q_INVOKABLE void focusChanged(bool hasFocus);
    // A pick of the scheme menu; the scheme in use, or none, changes nothing.
    Q_INVOKABLE void pickScheme(const QString& scheme);

    static QString switchTooltip();
    static QVariantList schemeEntries();

Q_SIGNALS:
    void changed();
    void inputsChanged();
    // The full address, after each user edit, scheme pick and focus loss.
    void urlChanged(const QString& fullUrl);

private:
    QVariant initialValueForView() const { return initialValue_ ? QVariant(*initialValue_) : QVariant(); }
    void setInitialValueFromView(const QVariant& value);
    void initFromFullUrl(const QString& full);
    void setHostPathQuietly(const QString& text);
    void validate();
    void emitChange();
    void onExternalControllerChanged();
    void listenTo(TextController* controller);
    QString startingAddress() const;

    QPointer<TextController> controller_;
    QMetaObject::Connection controllerConnection_;
    std::optional<QString> initialValue_;
    QString hostPath_;
    QString scheme_ = QStringLiteral("https");
    bool insecureWarning_ = false;
    std::optional<QString> error_;
    // Set while the field writes into the outside controller itself.
    bool syncing_ = false;
    bool started_ = false;
};
