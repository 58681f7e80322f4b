#pragma once
// The layout's navigation preferences, "navPrefs" of the "ui_editor"
// settings: read at the start and applied, written after each change, with
// the toolbox's keys (open, tab, the swipe hint) and the day the welcome
// panel was last shown, which the layout keeps for no other use.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class HomeLayoutContext;

class HomeLayoutPrefs {
public:
    explicit HomeLayoutPrefs(HomeLayoutContext& context);

    QCoro::Task<void> loadNavPrefs();
    // Writes "navPrefs" (not awaited by callers; failures are only logged).
    QCoro::Task<void> saveNavPrefs();
    Json navPrefsJson() const;
    void applyNavPrefs(const Json& prefs);
    // An editor's toolbox opened or closed: recorded, and saved when it changed.
    void recordToolboxOpen(bool open);
    // The navigation preferences were read without "toolboxSwipeHintShown".
    bool toolboxSwipeHintPending() const { return toolboxSwipeHintPending_; }
    // Records the hint as shown and saves the preferences at once.
    void markToolboxSwipeHintShown();
    bool toolboxOpen() const { return toolboxOpen_; }
    // The toolbox tab the preferences held, once read.
    std::optional<int> restoredToolboxTab() const { return restoredToolboxTab_; }
    // The first library scan finished: a toolbox left open is opened again.
    void afterLibraryScan();
    // The first frame is up: a save held back while the launch read the settings.
    void saveHeldStamp();
    // A new local day: stamped and saved, and true; false when already stamped.
    bool stampWelcomeDay(const QString& today);

private:
    HomeLayoutContext& context_;
    // What "navPrefs" held, so keys of other concerns are written back as read.
    Json navPrefs_ = Json::object();
    bool toolboxOpen_ = false;
    bool reopenToolbox_ = false;
    bool toolboxSwipeHintPending_ = false;
    // The tab read back; the page's settings may be replaced after the read.
    std::optional<int> restoredToolboxTab_;
    // The day's welcome stamp, read before the first frame and saved after it.
    bool stampSavePending_ = false;
};
