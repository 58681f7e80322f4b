#pragma once
// What a pane of the settings center sees of it: the working copy, the one
// write-back, whether the dialog is still open, its snack bar, and the
// re-initialisation of the AI service. Panes never include the dialog.
#include "core/app_settings/app_settings.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class SettingsPaneContext {
public:
    virtual ~SettingsPaneContext() = default;
    virtual const AppSettings& settings() const = 0;
    // Makes `next` the working copy, redraws and hands it to the owner.
    virtual void apply(const AppSettings& next) = 0;
    // Set while the dialog is open; work that ends later checks it.
    virtual std::weak_ptr<bool> alive() const = 0;
    virtual void showSnack(const QString& text, int ms = 1500, bool error = false) = 0;
    // Rebuilds the AI service's providers from the working copy (not awaited).
    virtual void reinitAiService() = 0;
    // Replaces the working copy without handing it to the owner (a value
    // read back from the keychain).
    virtual void adoptQuietly(const AppSettings& next) = 0;
    // The open vault's root folder, when one is open.
    virtual std::optional<QString> vaultRoot() const = 0;
    // The owner's answers to the embedding and Agent API groups.
    virtual void embeddingModelChanged(const QString& previous, const QString& next) = 0;
    // Stops the Agent API server and starts it with the current settings;
    // a failure reaches the caller.
    virtual QCoro::Task<void> restartAgentApi() = 0;
    // The AI data-flow consent: true only after the user confirmed.
    virtual QCoro::Task<bool> askAgentApiConsent() = 0;
    // A modal notice with one "OK" button.
    virtual QCoro::Task<void> alert(QString title, QString text) = 0;
};
