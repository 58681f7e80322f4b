#pragma once
// The home page's import of outside files: "Import Documents..." from the
// note and tab menus and a tag's menu, files dropped onto the window (with
// the overlay and the tag under the pointer), and the assistant's silent
// import of one file. Every batch runs under the progress dialog.
#include "app/home_page/home_page_part.h"
#include "app/home_page/import/home_page_import_peers.h"
#include "import/import_batch.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

class DemoVaultInstaller;
class EncryptedRepo;
class ImportProgressDialog;
class QQuickItem;

class HomePageImport : public HomePagePart {
    Q_OBJECT
    Q_PROPERTY(bool dragging READ dragging NOTIFY dropStateChanged)
    Q_PROPERTY(QString dropTargetTag READ dropTargetTag NOTIFY dropStateChanged)
    Q_PROPERTY(bool overlayShown READ overlayShown NOTIFY dropStateChanged)
    Q_PROPERTY(QString overlayTitle READ overlayTitle CONSTANT)
    Q_PROPERTY(QString overlayFormats READ overlayFormats CONSTANT)
public:
    // The views, replaceable so tests see what would be shown.
    struct Views {
        // A modal notice titled "Hint" with one "OK"; done once closed.
        std::function<QCoro::Task<void>(QString text)> notice;
        // The progress dialog of a batch; null runs the batch without one.
        std::function<QPointer<ImportProgressDialog>(QQuickItem* host)> progress;
        // "Example Library Already Exists": true resets, false opens the
        // existing one, none when dismissed.
        std::function<QCoro::Task<std::optional<bool>>()> askExampleOverwrite;
        // "Open Example Library" with an error; done once closed.
        std::function<QCoro::Task<void>(QString message)> demoError;
    };

    HomePageImport(HomePageContext& context, std::unique_ptr<HomePageImportPeers> peers);
    ~HomePageImport() override;
    void setViews(Views views) { views_ = std::move(views); }
    // The readers the dispatcher uses (tests give their own).
    void setReaders(ImportReaders readers) { readers_ = std::move(readers); }

    void disposeStep(HomeDisposeStep step) override;

    // ---- Menus ----------------------------------------------------------------
    // Asks for files and imports them, each note tagged `inheritTags` (or
    // "Imported" without).
    QCoro::Task<void> importDocumentsFlow(QStringList inheritTags = {});
    Q_INVOKABLE void importDocuments() { startFlow({}); }
    Q_INVOKABLE void importToTag(const QString& tag) { startFlow({tag}); }
    // The batch under its dialog; done once the dialog closed (and, with
    // `openFirst`, the first new note opened).
    QCoro::Task<void> runImport(QStringList files, QStringList inheritTags, bool openFirst);
    // The assistant's import of one file, without a dialog: 1, or an error
    // whose text is the reason.
    QCoro::Task<int> importNotesFromPath(QString path);

    // ---- Packages ---------------------------------------------------------------
    // "Append selected notes to current vault": a notes package's notes
    // added as new notes, reported in a snack.
    QCoro::Task<void> importNotesPackage();

    // ---- The example library ---------------------------------------------------
    // Installs (or reuses, or resets) the example library in the folder of
    // vaults and opens it.
    QCoro::Task<void> openExampleLibrary(QString vaultsRoot);
    Q_INVOKABLE void openExampleLibrary();
    // Supplies the example installer (tests give one over their own assets).
    void setExampleInstaller(DemoVaultInstaller* installer) { installer_ = installer; }

    // ---- Drag and drop --------------------------------------------------------
    bool dragging() const { return dragging_; }
    QString dropTargetTag() const { return dropTargetTag_.value_or(QString()); }
    bool overlayShown() const { return dragging_ && !dropTargetTag_; }
    static QString overlayTitle();
    static QString overlayFormats();
    // Positions are in window coordinates.
    Q_INVOKABLE void dragEntered();
    Q_INVOKABLE void dragMoved(QPointF position);
    Q_INVOKABLE void dragLeft();
    Q_INVOKABLE void dropped(QPointF position, const QList<QUrl>& urls);
    QCoro::Task<void> importFilesFromDrop(QStringList files, QStringList inheritTags);
    // The tag whose drop zone (a tag's row, or a note listed under it) lies
    // under the point of the window; none elsewhere.
    std::optional<QString> tagAtWindowPosition(QPointF position) const;

Q_SIGNALS:
    void dropStateChanged();

private:
    void startFlow(QStringList tags);
    std::shared_ptr<EncryptedRepo> repo() const;
    bool hasVault() const;
    QCoro::Task<bool> unlock();
    QCoro::Task<void> notice(QString text);
    void setDropTarget(std::optional<QString> tag);

    std::unique_ptr<HomePageImportPeers> peers_;
    Views views_;
    ImportReaders readers_ = ImportReaders::standard();
    DemoVaultInstaller* installer_ = nullptr;
    bool dragging_ = false;
    std::optional<QString> dropTargetTag_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
