#pragma once
// The pane's side of its AI chat: the callbacks through which the chat reads
// and changes the open note, tool calling over the provider's tool format,
// the hand-over of the floating chat at a tab switch, the toolbar's AI menu
// and the quiet tag recommendation after a note opens.
#include "utils/timer_source.h"
#include "widgets/ai/ai_popover.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <memory>

class AiChatController;
class AppSettings;

class EditorPaneAi : public EditorPanePart {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kAiRecommendDelay{5000};

    explicit EditorPaneAi(EditorPaneContext& pane);
    ~EditorPaneAi() override;

    AiChatController* aiChat() const { return aiChat_; }
    // Tool calling: the setting is on and the AI service has a provider.
    bool toolCallingAllowed() const;
    // A new registry of the chat's actions and the adapter of the provider.
    void initToolCalling();
    // Tool calling follows the settings: set up when allowed, else off.
    void applyToolCallingSetting();
    // New application settings were adopted: tool calling follows them, and
    // the floating chat, when it shows this pane's, takes the note's colours.
    void settingsAdopted();
    // The tab of this pane became the active one: the floating chat, when
    // open, moves over to this pane's chat and tells the model of the switch.
    void syncAiChatToOverlay();
    void openAiChatPanel();
    // The AI menu's choice.
    void onAiPopoverSelected(const QString& id);
    // Ctrl+/: the AI menu centred in the window, or the chat without one.
    void showAiPopover();
    // The toolbar's AI button: AI is configured and the note has no password.
    bool aiMenuShown() const;
    // One of the menu's three switches is on.
    bool aiMenuTinted() const;
    // What the menu offers: the entries whose views this build has.
    QList<AiMenuEntry> aiMenuEntries() const;
    // The chat's answer in place of the note, the former content folded
    // under it; a leading "# " line becomes the title. Rich mode only.
    void adoptAiAnswer(const QString& answer, const QString& former);
    // The first three pictures of the note as data URLs; none in source mode.
    QCoro::Task<QStringList> aiImageResources();
    // A tag the chat suggested and the user confirmed.
    void addTagFromChat(const QString& tag);
    // 5 s after the note shows: the tag store records proposed tags.
    void startAiBackgroundRecommendTimer();
    QCoro::Task<void> runAiBackgroundRecommendations();

    void paneBuilt() override;
    void unmounted() override;

Q_SIGNALS:
    // The AI menu opens centred in the window (Ctrl+/).
    void aiPopoverRequested();

private:
    void setupAiChatCallbacks();
    // The application's settings with `change` applied, adopted and saved
    // through the pane.
    void saveAppSettingsWith(const std::function<void(AppSettings&)>& change);

    AiChatController* aiChat_ = nullptr;
    std::unique_ptr<TimerSource::Handle> aiRecommendTimer_;
    int aiProvidersListener_ = -1;
    // The pane no longer answers: the overlay's callbacks, which outlive
    // it, do nothing from then on.
    bool gone_ = false;
};
