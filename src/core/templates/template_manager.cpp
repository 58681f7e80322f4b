#include "core/templates/template_manager.h"

#include "platform/app_paths.h"

#include <QtCore/QDir>

#include <atomic>

namespace tessik::detail_template_manager {
std::atomic<TemplateManager*> g_override{nullptr};
}

TemplateManager& TemplateManager::instance() {
    if (TemplateManager* m = tessik::detail_template_manager::g_override.load()) return *m;
    static TemplateManager manager;
    return manager;
}

void TemplateManager::setInstanceForTests(TemplateManager* manager) {
    tessik::detail_template_manager::g_override.store(manager);
}

QCoro::Task<void> TemplateManager::loadFromFolder(QString folder) {
    vaultFolder_ = folder;
    co_return;
}

QCoro::Task<void> TemplateManager::initPersistentTemplateDir() {
    QDir().mkpath(AppPaths::supportDir() + QStringLiteral("/templates"));
    co_return;
}
