#pragma once
// The check for a newer release. The release feed and its dialog come with
// the settings and about subsystem; until then a check has nothing to ask.
#include <QCoro/QCoroTask>

class UpdateService {
public:
    static UpdateService& instance();
    static void setInstanceForTests(UpdateService* service);

    virtual ~UpdateService() = default;
    virtual QCoro::Task<void> checkForUpdate();
};
