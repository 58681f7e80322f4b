#include "core/update/update_service.h"

#include "utils/instance_slot.h"

#include <QtCore/QDebug>

UpdateService& UpdateService::instance() {
    if (UpdateService* s = InstanceOverride<UpdateService>::current()) return *s;
    static UpdateService service;
    return service;
}

void UpdateService::setInstanceForTests(UpdateService* service) {
    InstanceOverride<UpdateService>::exchange(service);
}

QCoro::Task<void> UpdateService::checkForUpdate() {
    qDebug() << "[UpdateService] no release feed configured; nothing to check";
    co_return;
}
