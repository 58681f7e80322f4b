#pragma once
// The template library: the Markdown templates of one root folder, full
// templates (a whole note) and snippets (text put in at the caret), read
// again whenever the root or its folder changes. A file may open with a
// front matter block of "key: value" lines between two "---" lines. The root
// the user chose is kept in the settings section "templates" with a folder
// bookmark; without one the built-in templates are copied into a folder of
// the application's own and used. The open vault's own "templates" folder
// ("full" and "snippet" inside) is read beside the root, so a vault adds its
// templates to the built-ins instead of hiding them.
#include "models/note_kind.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class FolderBookmarks;
class FolderPicker;

enum class TemplateType { full, snippet };

struct TemplateItem {
    std::optional<QString> id;
    // The front matter's title; the file name without extension when absent.
    QString name;
    // The whole file as read, front matter included.
    QString content;
    QStringList tags;
    QString path;
    TemplateType type = TemplateType::full;
    std::optional<QString> emoji;
    std::optional<QString> subtitle;
    // The summary, else the description.
    std::optional<QString> summary;
    std::optional<QString> category;
    QStringList keywords;
    std::optional<NoteKind> kind;
};

// What the front matter of one file holds; all unset without one.
struct Fm {
    std::optional<QString> title, subtitle, summary, author, date;
    QStringList tags;
    std::optional<QString> emoji, id, locale, description, category, difficulty;
    QStringList scenarios, keywords;
    std::optional<QString> headerStyle, authorLine, abstractText;
    std::optional<NoteKind> kind;
};

class TemplateManager : public QObject {
    Q_OBJECT
public:
    // Where the library reads and writes outside itself; the running app's
    // by default.
    struct Deps {
        std::function<QCoro::Task<Json>()> loadSettings;
        std::function<QCoro::Task<void>(Json section)> saveSettings;
        std::function<FolderBookmarks&()> bookmarks;
        std::function<FolderPicker&()> picker;
        // The built-in templates, laid out as {language}/{category}/{name}.md.
        QString assetRoot;
        // The folder the default root is made in.
        std::function<QString()> supportDir;
    };

    static TemplateManager& instance();
    static void setInstanceForTests(TemplateManager* manager);

    TemplateManager();
    explicit TemplateManager(Deps deps);
    ~TemplateManager() override;

    QList<TemplateItem> fullTemplates() const { return full_; }
    QList<TemplateItem> snippetTemplates() const { return snippets_; }
    std::optional<QString> rootDir() const { return rootDir_; }
    std::optional<QString> templateDir() const { return rootDir_; }
    std::optional<QString> rootBookmark() const { return rootBookmark_; }
    std::optional<QString> vaultFolder() const { return vaultDir_; }
    bool loading() const { return loading_; }
    bool watching() const;

    // Restores the saved root once per process, else installs the built-ins
    // into the default folder and uses that.
    QCoro::Task<void> initPersistentTemplateDir(bool watch = true);
    // An existing folder becomes the root for this process, watched.
    QCoro::Task<void> loadFromFolder(QString folder);
    // The folder becomes the root for this process; no watch change.
    QCoro::Task<void> setRootDir(QString folder);
    // The open vault's templates folder, read beside the root and watched;
    // none when no vault is open. Nothing is saved: each vault brings its own.
    QCoro::Task<void> setVaultFolder(std::optional<QString> folder);
    // The system folder chooser; a chosen folder becomes the saved root.
    QCoro::Task<void> pickTemplateRoot();
    QCoro::Task<void> setTemplateDirAndPersist(QString folder);
    // Offers the chooser when there is no root; whether there is one then.
    QCoro::Task<bool> ensureRootOrPick();

    // Scans the root again. One that starts while a scan runs waits for it
    // and has it scan once more, so no change of root or folder is lost.
    QCoro::Task<void> reload();
    static Fm parseFrontMatter(const QString& text);
    QCoro::Task<void> installBundledTemplatesIfMissing(QString folder);
    QString defaultTemplatesHome() const;
    // "zh" for the Chinese interface, else "en".
    static QString currentLocale();

Q_SIGNALS:
    // The lists, the root or the loading flag changed.
    void changed();

private:
    void beginScopedAccessIfNeeded(const QString& path);
    void endScopedAccess();
    void startWatch(const QString& folder);
    void watchVaultFolder();
    QCoro::Task<Json> loadSection();
    QCoro::Task<void> saveSection(Json section);
    // The section as saved, with the root and its bookmark (null when none).
    QCoro::Task<void> saveRoot(QString folder, std::optional<QString> bookmark);
    std::optional<QString> makeBookmark(const QString& folder);

    Deps deps_;
    std::optional<QString> rootDir_;
    std::optional<QString> rootBookmark_;
    std::optional<QString> vaultDir_;
    QList<TemplateItem> full_;
    QList<TemplateItem> snippets_;
    bool loading_ = false;
    bool rescan_ = false;
    // Reloads asked for while a scan runs, resumed when it ends, or when the
    // manager goes: a wait on a signal of its own would never end then.
    std::vector<std::coroutine_handle<>> scanWaiters_;
    bool initialized_ = false;
    std::unique_ptr<QFileSystemWatcher> watch_;
    std::unique_ptr<QFileSystemWatcher> vaultWatch_;
    std::optional<QString> scopedEntity_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
