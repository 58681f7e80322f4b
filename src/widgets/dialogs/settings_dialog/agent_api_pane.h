#pragma once
// The Agent API groups of the AI section: the server switch behind a one-time
// consent, port, the token (masked, copied, regenerated into the keychain),
// LAN access over TLS with the local certificate's fingerprint, restart,
// permissions, pause, the per-vault switch, the latest requests and the
// configuration of outside AI clients.
#include "widgets/dialogs/settings_dialog/settings_pane_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class AgentApiPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the settings center")
    Q_PROPERTY(QString tokenText READ tokenText NOTIFY changed)
    Q_PROPERTY(bool tokenEmpty READ tokenEmpty NOTIFY changed)
    Q_PROPERTY(bool tokenHidden READ tokenHidden NOTIFY changed)
    Q_PROPERTY(bool restartNotice READ restartNotice NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool restarting READ restarting NOTIFY changed)
    Q_PROPERTY(bool vaultDisabled READ vaultDisabled NOTIFY changed)
    Q_PROPERTY(QString vaultPathText READ vaultPathText NOTIFY changed)
    Q_PROPERTY(QString certificateFingerprint READ certificateFingerprint NOTIFY changed)
    // No keychain keeps the token: it is in the file the pane names.
    Q_PROPERTY(bool tokenInFile READ tokenInFile CONSTANT)
    Q_PROPERTY(QString tokenFilePath READ tokenFilePath CONSTANT)

public:
    AgentApiPaneState(SettingsPaneContext& context, QObject* parent = nullptr);

    // 16 "•" while hidden, "(auto-generated)" when there is none.
    QString tokenText() const;
    bool tokenEmpty() const { return context_.settings().aiAgentApiToken.isEmpty(); }
    bool tokenHidden() const { return tokenHidden_; }
    bool restartNotice() const { return restartNotice_; }
    QString errorText() const { return error_; }
    bool restarting() const { return restarting_; }
    bool vaultDisabled() const;
    // Longer than 60: "..." and the last 57 characters.
    QString vaultPathText() const;
    // The local certificate remote clients see, "AB:CD:…" (LAN access on).
    QString certificateFingerprint() const { return fingerprint_; }
    bool tokenInFile() const;
    QString tokenFilePath() const;

    static QString truncateError(const QString& text);

    Q_INVOKABLE void setServerEnabled(bool on);
    Q_INVOKABLE bool setPortText(const QString& text);
    // The port field's editing ended: a running server moves to the port
    // stored at once.
    Q_INVOKABLE void commitPort();
    Q_INVOKABLE void toggleTokenHidden();
    Q_INVOKABLE void copyToken();
    Q_INVOKABLE void regenerate();
    Q_INVOKABLE void restart();
    // Off restarts the server on the loopback address at once; on waits for
    // the restart the notice asks for.
    Q_INVOKABLE void setAllowRemote(bool on);
    Q_INVOKABLE void setVaultDisabled(bool on);
    // [{time, method, path, status, ok}] newest first, at most 50.
    Q_INVOKABLE QVariantList recentActivity() const;
    // "claude" or "cursor".
    Q_INVOKABLE void connectClient(const QString& client);

    QCoro::Task<void> loadTokenFromKeychain();
    QCoro::Task<void> runCopyToken();
    QCoro::Task<void> runRestart();
    QCoro::Task<void> runRegenerate();
    QCoro::Task<void> runSetServerEnabled(bool on);
    QCoro::Task<void> connectToAiClient(QString name, QString configPath);
    QCoro::Task<void> refreshFingerprint();

Q_SIGNALS:
    void changed();

private:
    void afterSuccessfulStart(const QString& token);
    // Runs the restart asked for while another ran.
    void restartIfAsked();

    SettingsPaneContext& context_;
    bool tokenHidden_ = true;
    bool restartNotice_ = false;
    qint64 portAtLastStart_ = 0;
    QString tokenAtLastStart_;
    QString error_;
    bool restarting_ = false;
    bool restartAgain_ = false;
    QString fingerprint_;
};
