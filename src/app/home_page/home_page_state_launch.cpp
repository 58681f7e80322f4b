// The page's side of the launch: showing the window, and the full-screen
// unlock form the launch sequence asks for when it has no usable password.
#include "app/home_page/home_page_state.h"

#include "app/home_page/home_page_screens.h"
#include "app/home_page/launch_unlock/launch_unlock_request.h"
#include "app/home_page/layout/home_layout.h"
#include "app/window_control.h"

#include <QCoro/QCoroFuture>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <utility>

void HomePageState::launchStep() { runFrameStep(HomeFrameStep::launch); }

std::unique_ptr<QObject> HomePageState::precompileMainViews(QQmlEngine& engine) const {
    // What the main frame loads by name as it opens, as far as it shows them:
    // the focus stack or the day's welcome above the titles, the rows' marks,
    // the editor area's empty state.
    static constexpr const char* kShownByName[] = {
        "qrc:/qt/qml/Tessik/ui/sidebar/views/FocusStack.qml",
        "qrc:/qt/qml/Tessik/ui/sidebar/views/WelcomePanel.qml",
        "qrc:/qt/qml/Tessik/app/home_page/library/NoteMarkers.qml",
        "qrc:/qt/qml/Tessik/widgets/editor_empty_state/EditorEmptyState.qml",
    };
    QList<QUrl> files;
    for (const char* name : {"main", "editorArea"}) {
        const QUrl view = screens_->viewFor(QString::fromLatin1(name));
        if (!view.isEmpty()) files << view;
    }
    // The list column's view other than the titles list, loaded by name as
    // the frame opens on it.
    static constexpr std::pair<const char*, const char*> kListViews[] = {
        {"cardGrid", "ui/sidebar/views/NoteCardGrid.qml"},
        {"flat", "app/home_page/layout/FlatList.qml"},
        {"dateTree", "app/home_page/layout/DateTreeList.qml"},
        {"tagTree", "app/home_page/layout/TagTreeView.qml"},
        {"tagFacet", "ui/sidebar/views/TagFacetView.qml"},
        {"tagUsage", "ui/sidebar/views/TagUsageView.qml"},
        {"calendar", "app/home_page/layout/ExplorerCalendar.qml"},
        {"topicBoard", "ui/topic/TopicBoard.qml"},
        {"topicTimeline", "ui/topic/TopicTimeline.qml"},
    };
    if (!files.isEmpty()) {
        for (const char* file : kShownByName) files << QUrl(QString::fromLatin1(file));
        if (const HomeLayout* layout = part<HomeLayout>()) {
            const QString view = layout->openListViewName();
            for (const auto& [name, file] : kListViews) {
                if (view == QLatin1String(name))
                    files << QUrl(QStringLiteral("qrc:/qt/qml/Tessik/") + QString::fromLatin1(file));
            }
        }
    }
    auto held = std::make_unique<QObject>();
    for (const QUrl& file : files) new QQmlComponent(&engine, file, QQmlComponent::Asynchronous, held.get());
    return held;
}

void HomePageState::showWindow() {
    if (services_.window) services_.window->showAndFocus();
}

QCoro::Task<std::optional<QString>> HomePageState::requestLaunchPassword(LaunchUnlockInputs inputs) {
    // A newer request replaces one still shown; the older one answers none.
    if (launchUnlock_) {
        LaunchUnlockRequest* old = launchUnlock_;
        launchUnlock_ = nullptr;
        old->cancel();
        old->deleteLater();
    }
    LaunchUnlockRequest::Inputs in;
    in.vaultName = std::move(inputs.vaultName);
    in.validate = std::move(inputs.validate);
    in.passwordHint = std::move(inputs.passwordHint);
    in.hasRecoveryKey = inputs.hasRecoveryKey;
    in.useRecoveryKey = std::move(inputs.useRecoveryKey);
    auto* request = new LaunchUnlockRequest(std::move(in), services_.timers, this);
    launchUnlock_ = request;
    Q_EMIT screenChanged();

    std::weak_ptr<bool> alive = alive_;
    QFuture<std::optional<QString>> answer = request->answer();
    std::optional<QString> password = co_await answer;
    if (alive.expired()) co_return password;
    if (launchUnlock_ == request) {
        launchUnlock_ = nullptr;
        request->deleteLater();
        Q_EMIT screenChanged();
    }
    co_return password;
}
