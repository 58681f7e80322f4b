#pragma once
// What a pane of the settings center sees of it: the working copy, the one
// write-back, whether the dialog is still open, its snack bar, and the
// re-initialisation of the AI service. Panes never include the dialog.
#include "core/app_settings/app_settings.h"

#include <QtCore/QString>

#include <memory>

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
    // The owner's answer to a changed embedding model.
    virtual void embeddingModelChanged(const QString& previous, const QString& next) = 0;
};
