#pragma once
// The note templates of the open vault and of the user. Only the start-up
// calls of the shell exist yet; the templates subsystem fills them.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

class TemplateManager {
public:
    static TemplateManager& instance();
    static void setInstanceForTests(TemplateManager* manager);

    virtual ~TemplateManager() = default;
    // Reads the templates of a vault's "templates" folder.
    virtual QCoro::Task<void> loadFromFolder(QString folder);
    // Makes sure the user's own template folder exists.
    virtual QCoro::Task<void> initPersistentTemplateDir();

    QString vaultTemplateFolder() const { return vaultFolder_; }

protected:
    QString vaultFolder_;
};
