#pragma once
// The sync pane's own state: the password kept in the keychain per account
// (exactly as typed), the connection test against the WebDAV server, and the
// certificate a user may trust for a server with a self-signed one (then the
// only one accepted for that address, by the test and by sync).
#include "widgets/dialogs/settings_dialog/settings_pane_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class SyncPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the settings center")
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool passwordSaved READ passwordSaved NOTIFY changed)
    Q_PROPERTY(bool passwordObscured READ passwordObscured NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    // Empty, "ok" or the failure text.
    Q_PROPERTY(QString testResult READ testResult NOTIFY changed)
    // The fingerprint of a refused certificate the user may trust, "AB:CD:…".
    Q_PROPERTY(QString untrustedFingerprint READ untrustedFingerprint NOTIFY changed)
    Q_PROPERTY(QString pinnedFingerprint READ pinnedFingerprint NOTIFY changed)

public:
    SyncPaneState(SettingsPaneContext& context, QObject* parent = nullptr);

    QString password() const { return password_; }
    // The field's text: never trimmed, never stored in the settings.
    void setPassword(const QString& text);
    bool passwordSaved() const { return passwordSaved_; }
    bool passwordObscured() const { return obscured_; }
    bool testing() const { return testing_; }
    QString testResult() const { return testResult_; }
    QString untrustedFingerprint() const;
    QString pinnedFingerprint() const;

    // The keychain account of the provider's settings: "url|user",
    // "jianguoyun|user" or "dropbox_refresh_token".
    QString accountKey() const { return accountKeyFor(context_.settings()); }
    static QString accountKeyFor(const AppSettings& s);
    static QString jianguoyunDavUrl();
    static QString jianguoyunSettingsUrl();

    Q_INVOKABLE void toggleObscured();
    Q_INVOKABLE void chooseProvider(const QString& provider);
    Q_INVOKABLE void editUrl(const QString& url);
    Q_INVOKABLE void editUser(const QString& user);
    Q_INVOKABLE void editJianguoyunUser(const QString& user);
    Q_INVOKABLE void editLocalFolder(const QString& path);
    Q_INVOKABLE void browseLocalFolder();
    Q_INVOKABLE void openJianguoyunSettings();

    QCoro::Task<void> refreshPasswordFlag();
    QCoro::Task<void> savePassword();
    QCoro::Task<void> clearPassword();
    QCoro::Task<void> testConnection();
    Q_INVOKABLE void save();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void test();
    // Pins the refused certificate for the address and tests again.
    Q_INVOKABLE void trustCertificate();
    // Drops the address's pin: only the system's roots are trusted again.
    Q_INVOKABLE void forgetCertificate();

Q_SIGNALS:
    void changed();

private:
    QString testAddress() const;
    void refreshSoon();
    QCoro::Task<void> runBrowseLocalFolder();

    SettingsPaneContext& context_;
    QString password_;
    bool passwordSaved_ = false;
    bool obscured_ = true;
    bool testing_ = false;
    QString testResult_;
    QByteArray untrusted_;
    QString untrustedFor_;
    quint64 refreshSerial_ = 0;
};
