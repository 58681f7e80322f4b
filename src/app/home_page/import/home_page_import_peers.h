#pragma once
// What the import asks of the other parts of the page: where dialogs open,
// the library's scan and the tabs. The page answers (home_page_parts.cpp);
// each call on a missing part is a no-op.
#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <memory>

class NoteEntry;
class QQuickItem;

class HomePageImportPeers {
public:
    virtual ~HomePageImportPeers() = default;
    // Null before the view gave one.
    virtual QQuickItem* dialogHost() const = 0;
    virtual QCoro::Task<void> scanLibrary() = 0;
    virtual QCoro::Task<void> openNoteInTab(std::shared_ptr<NoteEntry> note) = 0;
    // The folder of vaults, and the switch to the vault in a folder (false
    // when it did not open).
    virtual QString vaultsRoot() const = 0;
    virtual QCoro::Task<bool> openVaultAt(QString folder) = 0;
};
