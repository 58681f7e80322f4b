#pragma once
// The home page's side of the Agent API: a new controller each time the
// settings are applied (at launch, at each change in the settings center and
// when it closes), the token from the keychain, and the server started or
// stopped to match the AI and Agent API switches, one start or stop at a time.
#include "app/home_page/home_page_agent_api_peers.h"
#include "app/home_page/home_page_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <deque>

#include <memory>

class AgentApiController;

class HomePageAgentApi : public HomePagePart {
    Q_OBJECT
public:
    HomePageAgentApi(HomePageContext& context, std::unique_ptr<HomePageAgentApiPeers> peers);
    ~HomePageAgentApi() override;

    QCoro::Task<void> applySettings(AgentApiApply how = AgentApiApply::match);
    AgentApiController* controller() const { return controller_.get(); }

    void disposeStep(HomeDisposeStep step) override;

private:
    QCoro::Task<void> matchServer(AgentApiApply how);
    QCoro::Task<void> startServer();
    static QCoro::Task<void> rescanLibrary(QPointer<HomePageAgentApi> self);

    std::unique_ptr<HomePageAgentApiPeers> peers_;
    std::unique_ptr<AgentApiController> controller_;
    // Earlier controllers serve the event streams they opened until those end.
    std::vector<std::unique_ptr<AgentApiController>> retired_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // A start or stop is under way (the keychain or the server is awaited);
    // the next ones wait their turn, in order.
    bool settling_ = false;
    std::deque<std::shared_ptr<QPromise<void>>> waiting_;
};
