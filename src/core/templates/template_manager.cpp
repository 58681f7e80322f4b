#include "core/templates/template_manager.h"

#include "core/app_settings/settings_service.h"
#include "foundation/io/private_files.h"
#include "platform/app_paths.h"
#include "platform/folder_bookmarks.h"
#include "platform/folder_picker.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>

#include <algorithm>

namespace tessik::detail_template_manager {

// Suspends into a list of waiters that someone else resumes.
struct Parked {
    std::vector<std::coroutine_handle<>>& waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { waiters.push_back(waiter); }
    void await_resume() const noexcept {}
};

struct Scan {
    QList<TemplateItem> full;
    QList<TemplateItem> snippets;
};

const QString kDirKey = QStringLiteral("template_dir");
const QString kBookmarkKey = QStringLiteral("template_dir_bookmark");

QString unquote(const QString& text) {
    if (text.size() >= 2) {
        const QChar first = text.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && text.back() == first)
            return text.mid(1, text.size() - 2).trimmed();
    }
    return text;
}

void addUnique(QStringList& list, const QString& value) {
    if (!value.isEmpty() && !list.contains(value)) list << value;
}

void addInline(QStringList& list, QString rest) {
    if (rest.startsWith(QLatin1Char('['))) rest.remove(0, 1);
    if (rest.endsWith(QLatin1Char(']'))) rest.chop(1);
    for (const QString& piece : rest.split(QLatin1Char(','))) addUnique(list, unquote(piece.trimmed()));
}

QStringList* listFor(Fm& fm, const QString& key) {
    if (key == QLatin1String("tags")) return &fm.tags;
    if (key == QLatin1String("scenarios")) return &fm.scenarios;
    if (key == QLatin1String("keywords")) return &fm.keywords;
    return nullptr;
}

// The scalar keys in the order they are tried.
std::optional<QString>* scalarFor(Fm& fm, const QString& key) {
    if (key == QLatin1String("id")) return &fm.id;
    if (key == QLatin1String("locale")) return &fm.locale;
    if (key == QLatin1String("title")) return &fm.title;
    if (key == QLatin1String("subtitle")) return &fm.subtitle;
    if (key == QLatin1String("summary")) return &fm.summary;
    if (key == QLatin1String("description")) return &fm.description;
    if (key == QLatin1String("author")) return &fm.author;
    if (key == QLatin1String("date")) return &fm.date;
    if (key == QLatin1String("emoji")) return &fm.emoji;
    if (key == QLatin1String("category")) return &fm.category;
    if (key == QLatin1String("difficulty")) return &fm.difficulty;
    if (key == QLatin1String("header_style")) return &fm.headerStyle;
    if (key == QLatin1String("author_line")) return &fm.authorLine;
    if (key == QLatin1String("abstract_text")) return &fm.abstractText;
    return nullptr;
}

const char* const kScalarKeys[] = {"id",         "locale", "title",      "subtitle",     "summary",
                                   "description", "author", "date",       "emoji",        "category",
                                   "difficulty", "header_style", "author_line", "abstract_text", "kind"};
const char* const kListKeys[] = {"tags", "scenarios", "keywords"};

bool isTemplateFile(const QString& path) {
    return path.endsWith(QLatin1String(".md"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".markdown"), Qt::CaseInsensitive);
}

// A folder that exists but cannot be listed ends the scan.
void checkListable(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir() && !info.isReadable()) {
        throw IoError(QStringLiteral("Cannot read the template folder ") + folder,
                      QStringLiteral("无法读取模板文件夹 ") + folder, QStringLiteral("template_folder_unreadable"));
    }
}

QStringList filesIn(const QString& folder, bool deep) {
    QStringList out;
    if (!QFileInfo(folder).isDir()) return out;
    checkListable(folder);
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
                    deep ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isTemplateFile(path)) out << path;
    }
    out.sort();
    return out;
}

std::optional<TemplateItem> readItem(const QString& path, TemplateType type) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes);
    if (decode.hasError()) return std::nullopt;
    const Fm fm = TemplateManager::parseFrontMatter(text);
    TemplateItem item;
    item.id = fm.id;
    item.name = fm.title.value_or(QFileInfo(path).completeBaseName());
    item.content = text;
    item.tags = fm.tags;
    item.path = path;
    item.type = type;
    item.emoji = fm.emoji;
    item.subtitle = fm.subtitle;
    item.summary = fm.summary ? fm.summary : fm.description;
    item.category = fm.category;
    item.keywords = fm.keywords;
    item.kind = fm.kind;
    return item;
}

QList<TemplateItem> readAll(const QStringList& paths, TemplateType type) {
    QList<TemplateItem> out;
    for (const QString& p : paths) {
        if (std::optional<TemplateItem> item = readItem(p, type)) out << std::move(*item);
    }
    std::stable_sort(out.begin(), out.end(), [](const TemplateItem& a, const TemplateItem& b) {
        return a.name.toLower() < b.name.toLower();
    });
    return out;
}

QString joined(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

bool byName(const TemplateItem& a, const TemplateItem& b) { return a.name.toLower() < b.name.toLower(); }

QList<TemplateItem> merged(QList<TemplateItem> a, QList<TemplateItem> b) {
    if (b.isEmpty()) return a;
    a.append(std::move(b));
    std::stable_sort(a.begin(), a.end(), byName);
    return a;
}

bool sameFolder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// "full", then "snippet" and "snppit", each read flat.
Scan scanFolderLayout(const QString& folder) {
    Scan scan;
    scan.full = readAll(filesIn(joined(folder, QStringLiteral("full")), false), TemplateType::full);
    QStringList snippetFiles = filesIn(joined(folder, QStringLiteral("snippet")), false);
    for (const QString& p : filesIn(joined(folder, QStringLiteral("snppit")), false)) {
        if (!snippetFiles.contains(p)) snippetFiles << p;
    }
    scan.snippets = readAll(snippetFiles, TemplateType::snippet);
    return scan;
}

// The language folder when there is one, else the folder layout.
Scan scanRoot(const QString& folder, const QString& language) {
    const QString lang = joined(folder, language);
    if (!QFileInfo(lang).isDir()) return scanFolderLayout(folder);
    Scan scan;
    QStringList full;
    const QString inSnippets = QStringLiteral("/snippets/");
    for (const QString& p : filesIn(lang, true)) {
        if (!p.contains(inSnippets)) full << p;
    }
    scan.full = readAll(full, TemplateType::full);
    scan.snippets = readAll(filesIn(joined(lang, QStringLiteral("snippets")), true), TemplateType::snippet);
    return scan;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    return f.commit();
}

std::optional<QByteArray> readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// The built-in templates' paths below the asset root, in a stable order.
QStringList assetFiles(const QString& assetRoot) {
    QStringList out;
    QDirIterator it(assetRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(assetRoot).relativeFilePath(it.next());
    out.sort();
    return out;
}

void installInto(const QString& folder, const QString& assetRoot) {
    const auto hasLocaleLayout = [&](const char* language) {
        const QString lang = joined(folder, QLatin1String(language));
        return QFileInfo(lang).isDir() && QFileInfo(joined(lang, QStringLiteral("snippets"))).isDir();
    };
    if (hasLocaleLayout("zh") || hasLocaleLayout("en")) {
        // Only an old blank note is brought up to date here.
        for (const char* language : {"zh", "en"}) {
            const QString rel = QLatin1String(language) + QStringLiteral("/life/blank-note.md");
            const QString target = joined(folder, rel);
            const std::optional<QByteArray> now = readBytes(target);
            if (!now || !(now->contains("<!-- ") || now->contains("Quick Tips"))) continue;
            if (const std::optional<QByteArray> fresh = readBytes(joined(assetRoot, rel))) writeFile(target, *fresh);
        }
        return;
    }
    for (const QString& rel : assetFiles(assetRoot)) {
        const QString target = joined(folder, rel);
        if (QFileInfo::exists(target)) continue;
        const std::optional<QByteArray> bytes = readBytes(joined(assetRoot, rel));
        if (!bytes || !writeFile(target, *bytes)) qWarning().noquote() << "[TemplateManager] could not install" << rel;
    }
}

}  // namespace tessik::detail_template_manager

namespace dtm = tessik::detail_template_manager;

TemplateManager& TemplateManager::instance() {
    if (TemplateManager* m = InstanceOverride<TemplateManager>::current()) return *m;
    static TemplateManager manager;
    return manager;
}

void TemplateManager::setInstanceForTests(TemplateManager* manager) {
    InstanceOverride<TemplateManager>::exchange(manager);
}

TemplateManager::TemplateManager() : TemplateManager(Deps{}) {}

TemplateManager::TemplateManager(Deps deps) : deps_(std::move(deps)) {
    if (!deps_.loadSettings) deps_.loadSettings = [] { return SettingsService::instance().loadTemplates(); };
    if (!deps_.saveSettings) deps_.saveSettings = [](Json s) { return SettingsService::instance().saveTemplates(std::move(s)); };
    if (!deps_.bookmarks) deps_.bookmarks = []() -> FolderBookmarks& { return FolderBookmarks::instance(); };
    if (!deps_.picker) deps_.picker = []() -> FolderPicker& { return FolderPicker::instance(); };
    if (deps_.assetRoot.isEmpty()) deps_.assetRoot = QStringLiteral(":/assets/templates");
    if (!deps_.supportDir) deps_.supportDir = [] { return AppPaths::supportDir(); };
}

TemplateManager::~TemplateManager() {
    alive_.reset();
    // Each waiting reload ends without touching the manager; its caller then
    // finds the manager gone, as after a scan that outlived it.
    for (std::coroutine_handle<> waiter : std::exchange(scanWaiters_, {})) waiter.resume();
}

bool TemplateManager::watching() const { return watch_ && !watch_->directories().isEmpty(); }

QString TemplateManager::currentLocale() { return interfaceIsChinese() ? QStringLiteral("zh") : QStringLiteral("en"); }

QString TemplateManager::defaultTemplatesHome() const {
    const QString folder = dtm::joined(deps_.supportDir(), QStringLiteral("templates"));
    private_files::makeFolders(folder);
    return folder;
}

Fm TemplateManager::parseFrontMatter(const QString& text) {
    Fm fm;
    QString body = text;
    if (body.startsWith(QChar(0xFEFF))) body.remove(0, 1);
    const qsizetype firstEnd = body.indexOf(QLatin1Char('\n'));
    QString first = firstEnd < 0 ? body : body.left(firstEnd);
    while (!first.isEmpty() && first.back().isSpace()) first.chop(1);
    if (first != QLatin1String("---")) return fm;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = body.split(QLatin1Char('\n'));
    qsizetype close = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed() == QLatin1String("---")) {
            close = i;
            break;
        }
    }
    if (close < 0) return fm;
    QString listKey;
    for (qsizetype i = 1; i < close; ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1String("- "))) {
            if (QStringList* list = dtm::listFor(fm, listKey)) dtm::addUnique(*list, dtm::unquote(line.mid(2).trimmed()));
            continue;
        }
        bool matched = false;
        for (const char* key : dtm::kScalarKeys) {
            const QString prefix = QLatin1String(key) + QLatin1Char(':');
            if (!line.startsWith(prefix)) continue;
            const QString value = dtm::unquote(line.mid(prefix.size()).trimmed());
            if (prefix == QLatin1String("kind:")) {
                if (!value.isEmpty()) fm.kind = migrateKind(value);
            } else {
                *dtm::scalarFor(fm, QLatin1String(key)) = value;
            }
            listKey.clear();
            matched = true;
            break;
        }
        if (matched) continue;
        for (const char* key : dtm::kListKeys) {
            const QString prefix = QLatin1String(key) + QLatin1Char(':');
            if (!line.startsWith(prefix)) continue;
            const QString rest = line.mid(prefix.size()).trimmed();
            if (rest.startsWith(QLatin1Char('['))) {
                dtm::addInline(*dtm::listFor(fm, QLatin1String(key)), rest);
                listKey.clear();
            } else {
                listKey = QLatin1String(key);
            }
            matched = true;
            break;
        }
        if (!matched) listKey.clear();
    }
    return fm;
}

QCoro::Task<void> TemplateManager::reload() {
    if (loading_) {
        // The running scan may have read the old root or an old folder.
        rescan_ = true;
        dtm::Parked parked{scanWaiters_};
        co_await parked;
        co_return;
    }
    loading_ = true;
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    do {
        rescan_ = false;
        const std::optional<QString> root = rootDir_;
        if (!root || root->trimmed().isEmpty()) {
            full_.clear();
            snippets_.clear();
            continue;
        }
        const QString language = currentLocale();
        // The vault's folder adds to the root unless it is the root itself.
        std::optional<QString> vault = vaultDir_;
        if (vault && dtm::sameFolder(*vault, *root)) vault.reset();
        auto work = [folder = *root, vault, language] {
            dtm::Scan scan = dtm::scanRoot(folder, language);
            if (!vault) return scan;
            try {
                dtm::Scan own = dtm::scanFolderLayout(*vault);
                scan.full = dtm::merged(std::move(scan.full), std::move(own.full));
                scan.snippets = dtm::merged(std::move(scan.snippets), std::move(own.snippets));
            } catch (const std::exception& e) {
                // A vault folder that cannot be listed hides none of the root's.
                qWarning().noquote() << "[TemplateManager] the vault's templates were not read:" << e.what();
            }
            return scan;
        };
        try {
            auto scanning = coro::inBackground(std::move(work));
            dtm::Scan scan = co_await std::move(scanning);
            if (alive.expired()) co_return;
            if (rescan_) continue;
            full_ = std::move(scan.full);
            snippets_ = std::move(scan.snippets);
        } catch (...) {
            if (alive.expired()) co_return;
            failure = std::current_exception();
            break;
        }
    } while (rescan_);
    loading_ = false;
    Q_EMIT changed();
    for (std::coroutine_handle<> waiter : std::exchange(scanWaiters_, {})) waiter.resume();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> TemplateManager::installBundledTemplatesIfMissing(QString folder) {
    beginScopedAccessIfNeeded(folder);
    std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        auto installing = coro::inBackground([folder, assets = deps_.assetRoot] { dtm::installInto(folder, assets); });
        co_await std::move(installing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) co_return;
    endScopedAccess();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<Json> TemplateManager::loadSection() {
    try {
        auto loading = deps_.loadSettings();
        Json section = co_await std::move(loading);
        co_return section.is_object() ? section : Json::object();
    } catch (...) {
        co_return Json::object();
    }
}

QCoro::Task<void> TemplateManager::saveSection(Json section) {
    try {
        auto saving = deps_.saveSettings(std::move(section));
        co_await std::move(saving);
    } catch (...) {
        qWarning().noquote() << "[TemplateManager] could not save the template folder:"
                             << failureMessage(std::current_exception());
    }
}

QCoro::Task<void> TemplateManager::saveRoot(QString folder, std::optional<QString> bookmark) {
    std::weak_ptr<bool> alive = alive_;
    auto loading = loadSection();
    Json section = co_await std::move(loading);
    if (alive.expired()) co_return;
    section[dtm::kDirKey.toStdString()] = folder.toStdString();
    if (bookmark) section[dtm::kBookmarkKey.toStdString()] = bookmark->toStdString();
    else section[dtm::kBookmarkKey.toStdString()] = nullptr;
    auto saving = saveSection(std::move(section));
    co_await std::move(saving);
}

std::optional<QString> TemplateManager::makeBookmark(const QString& folder) {
    try {
        FolderBookmarks& bookmarks = deps_.bookmarks();
        if (!bookmarks.needed()) return std::nullopt;
        return bookmarks.create(folder);
    } catch (...) {
        return std::nullopt;
    }
}

void TemplateManager::beginScopedAccessIfNeeded(const QString& path) {
    if (path.isEmpty() || scopedEntity_) return;
    QString location = path;
    try {
        FolderBookmarks& bookmarks = deps_.bookmarks();
        if (rootBookmark_ && !rootBookmark_->isEmpty()) {
            try {
                location = bookmarks.resolve(*rootBookmark_);
            } catch (...) {
                location = path;
            }
        }
        bookmarks.startAccess(location);
        scopedEntity_ = location;
    } catch (...) {
        scopedEntity_.reset();
    }
}

void TemplateManager::endScopedAccess() {
    if (!scopedEntity_) return;
    try {
        deps_.bookmarks().stopAccess(*scopedEntity_);
    } catch (...) {
    }
    scopedEntity_.reset();
}

void TemplateManager::startWatch(const QString& folder) {
    watch_ = std::make_unique<QFileSystemWatcher>();
    watch_->addPath(folder);
    connect(watch_.get(), &QFileSystemWatcher::directoryChanged, this, [this] {
        auto scanning = reload();
        QCoro::connect(std::move(scanning), this, [] {});
    });
}

QCoro::Task<void> TemplateManager::initPersistentTemplateDir(bool watch) {
    if (initialized_) co_return;
    initialized_ = true;
    std::weak_ptr<bool> alive = alive_;
    auto loading = loadSection();
    const Json section = co_await std::move(loading);
    if (alive.expired()) co_return;
    const auto text = [&section](const QString& key) -> std::optional<QString> {
        const auto it = section.find(key.toStdString());
        if (it == section.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const std::optional<QString> bookmark = text(dtm::kBookmarkKey);
    const std::optional<QString> saved = text(dtm::kDirKey);
    const auto useRoot = [this, watch](QString path, std::optional<QString> mark) -> QCoro::Task<void> {
        endScopedAccess();
        rootBookmark_ = std::move(mark);
        rootDir_ = path;
        Q_EMIT changed();
        beginScopedAccessIfNeeded(path);
        auto installing = installBundledTemplatesIfMissing(path);
        co_await std::move(installing);
        auto scanning = reload();
        co_await std::move(scanning);
        if (watch) startWatch(path);
    };
    if (bookmark && !bookmark->isEmpty()) {
        bool done = false;
        try {
            const QString path = deps_.bookmarks().resolve(*bookmark);
            if (!path.isEmpty() && QFileInfo(path).isDir()) {
                auto using_ = useRoot(path, bookmark);
                co_await std::move(using_);
                done = true;
            }
        } catch (...) {
            qInfo().noquote() << "[TemplateManager] the saved folder bookmark did not open; trying the saved path";
        }
        if (alive.expired() || done) co_return;
    }
    if (saved && !saved->isEmpty() && QFileInfo(*saved).isDir()) {
        auto using_ = useRoot(*saved, bookmark);
        co_await std::move(using_);
        co_return;
    }
    const QString home = defaultTemplatesHome();
    auto installing = installBundledTemplatesIfMissing(home);
    co_await std::move(installing);
    if (alive.expired()) co_return;
    endScopedAccess();
    rootDir_ = home;
    rootBookmark_.reset();
    Q_EMIT changed();
    beginScopedAccessIfNeeded(home);
    auto scanning = reload();
    co_await std::move(scanning);
    if (alive.expired()) co_return;
    Json next = section;
    next[dtm::kDirKey.toStdString()] = home.toStdString();
    next[dtm::kBookmarkKey.toStdString()] = nullptr;
    auto saving = saveSection(std::move(next));
    co_await std::move(saving);
    if (alive.expired()) co_return;
    if (watch) startWatch(home);
}

QCoro::Task<void> TemplateManager::loadFromFolder(QString folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) co_return;
    endScopedAccess();
    rootDir_ = folder;
    Q_EMIT changed();
    beginScopedAccessIfNeeded(folder);
    std::weak_ptr<bool> alive = alive_;
    auto scanning = reload();
    co_await std::move(scanning);
    if (alive.expired()) co_return;
    startWatch(folder);
}

QCoro::Task<void> TemplateManager::setVaultFolder(std::optional<QString> folder) {
    if (folder && folder->trimmed().isEmpty()) folder.reset();
    vaultDir_ = std::move(folder);
    watchVaultFolder();
    Q_EMIT changed();
    auto scanning = reload();
    co_await std::move(scanning);
}

void TemplateManager::watchVaultFolder() {
    vaultWatch_.reset();
    if (!vaultDir_) return;
    vaultWatch_ = std::make_unique<QFileSystemWatcher>();
    // The scan reads the folder's "full", "snippet" and "snppit", each flat:
    // the folder is watched for a sub-folder made later, each sub-folder for
    // its files, each template file for what is written into it after it
    // arrived (an editor that writes in place, a slow copy). While the folder
    // is missing, not made yet or removed, its parent is watched for it.
    const QString parent = QFileInfo(QDir::cleanPath(*vaultDir_)).absolutePath();
    const auto watchFolders = [this, parent] {
        const QString& top = *vaultDir_;
        if (!QFileInfo(top).isDir()) {
            if (!vaultWatch_->directories().contains(parent) && QFileInfo(parent).isDir()) vaultWatch_->addPath(parent);
            // Looked for again: made before its parent was watched, it would
            // be heard of by no watch.
            if (!QFileInfo(top).isDir()) return;
        }
        if (vaultWatch_->directories().contains(parent)) vaultWatch_->removePath(parent);
        // Each folder is watched before it is listed, so an entry made in
        // between is heard.
        if (!vaultWatch_->directories().contains(top)) vaultWatch_->addPath(top);
        const QStringList folders = vaultWatch_->directories();
        const QStringList files = vaultWatch_->files();
        for (const QString& sub : {QStringLiteral("full"), QStringLiteral("snippet"), QStringLiteral("snppit")}) {
            const QString f = dtm::joined(top, sub);
            if (!QFileInfo(f).isDir()) continue;
            if (!folders.contains(f)) vaultWatch_->addPath(f);
            for (const QString& name : QDir(f).entryList(QDir::Files)) {
                const QString file = dtm::joined(f, name);
                if (dtm::isTemplateFile(file) && !files.contains(file)) vaultWatch_->addPath(file);
            }
        }
    };
    watchFolders();
    const auto rescan = [this, watchFolders, parent](const QString& changed) {
        // Added before the scan starts, so a write after it is heard.
        watchFolders();
        // The parent's other entries (a vault's notes) change no template.
        if (changed == parent && !QFileInfo(*vaultDir_).isDir()) return;
        auto scanning = reload();
        QCoro::connect(std::move(scanning), this, [] {});
    };
    connect(vaultWatch_.get(), &QFileSystemWatcher::directoryChanged, this, rescan);
    connect(vaultWatch_.get(), &QFileSystemWatcher::fileChanged, this, rescan);
}

QCoro::Task<void> TemplateManager::setRootDir(QString folder) {
    endScopedAccess();
    rootDir_ = folder;
    Q_EMIT changed();
    beginScopedAccessIfNeeded(folder);
    auto scanning = reload();
    co_await std::move(scanning);
}

QCoro::Task<void> TemplateManager::pickTemplateRoot() {
    std::weak_ptr<bool> alive = alive_;
    std::optional<QString> picked;
    try {
        auto picking = deps_.picker().pickFolder(rootDir_.value_or(QString()));
        picked = co_await std::move(picking);
    } catch (...) {
        qWarning().noquote() << "[TemplateManager] folder picker failed:" << failureMessage(std::current_exception());
        co_return;
    }
    if (alive.expired() || !picked || picked->trimmed().isEmpty()) co_return;
    const QString path = *picked;
    const std::optional<QString> bookmark = makeBookmark(path);
    auto saving = saveRoot(path, bookmark);
    co_await std::move(saving);
    if (alive.expired()) co_return;
    QString target = path;
    if (bookmark) {
        QString resolved;
        try {
            resolved = deps_.bookmarks().resolve(*bookmark);
        } catch (...) {
        }
        if (resolved.isEmpty()) {
            qWarning("[TemplateManager] 书签恢复失败");
            co_return;
        }
        target = resolved;
    }
    auto persisting = setTemplateDirAndPersist(target);
    co_await std::move(persisting);
}

QCoro::Task<void> TemplateManager::setTemplateDirAndPersist(QString folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) co_return;
    std::weak_ptr<bool> alive = alive_;
    endScopedAccess();
    rootDir_ = folder;
    rootBookmark_.reset();
    rootBookmark_ = makeBookmark(folder);
    Q_EMIT changed();
    auto saving = saveRoot(folder, rootBookmark_);
    co_await std::move(saving);
    if (alive.expired()) co_return;
    beginScopedAccessIfNeeded(folder);
    auto scanning = reload();
    co_await std::move(scanning);
    if (alive.expired()) co_return;
    startWatch(folder);
}

QCoro::Task<bool> TemplateManager::ensureRootOrPick() {
    if (!rootDir_ || rootDir_->trimmed().isEmpty()) {
        std::weak_ptr<bool> alive = alive_;
        auto picking = pickTemplateRoot();
        co_await std::move(picking);
        if (alive.expired()) co_return false;
    }
    co_return rootDir_ && !rootDir_->trimmed().isEmpty();
}
