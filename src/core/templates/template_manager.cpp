#include "core/templates/template_manager.h"

#include "utils/instance_slot.h"
#include "foundation/io/private_files.h"

#include "platform/app_paths.h"

#include <QtCore/QDir>

TemplateManager& TemplateManager::instance() {
    if (TemplateManager* m = InstanceOverride<TemplateManager>::current()) return *m;
    static TemplateManager manager;
    return manager;
}

void TemplateManager::setInstanceForTests(TemplateManager* manager) {
    InstanceOverride<TemplateManager>::exchange(manager);
}

QCoro::Task<void> TemplateManager::loadFromFolder(QString folder) {
    vaultFolder_ = folder;
    co_return;
}

QCoro::Task<void> TemplateManager::initPersistentTemplateDir() {
    private_files::makeFolders(AppPaths::supportDir() + QStringLiteral("/templates"));
    co_return;
}
