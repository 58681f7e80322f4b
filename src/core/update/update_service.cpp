#include "core/update/update_service.h"

#include <QtCore/QDebug>

#include <atomic>

namespace tessik::detail_update_service {
std::atomic<UpdateService*> g_override{nullptr};
}

UpdateService& UpdateService::instance() {
    if (UpdateService* s = tessik::detail_update_service::g_override.load()) return *s;
    static UpdateService service;
    return service;
}

void UpdateService::setInstanceForTests(UpdateService* service) {
    tessik::detail_update_service::g_override.store(service);
}

QCoro::Task<void> UpdateService::checkForUpdate() {
    qDebug() << "[UpdateService] no release feed configured; nothing to check";
    co_return;
}
