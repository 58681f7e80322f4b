#pragma once
// Journeys through the built application as a user takes them: every start
// is a separate process on an X server of its own (Xvfb, with openbox as the
// window manager), in a fresh home and support folder, driven only by the
// real pointer and keyboard (XTest, in xdotool's words) and a clipboard other programs offer
// (xclip). Where to click comes from the item map the application writes
// when TESSIK_ITEM_MAP asks for it (objectName -> rectangle, visible,
// enabled, focus, text); the outcome is read back after it quits.
#include "utils/json.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace journeys {

namespace detail_journey {
struct Ledger;
// A screenshot's pixels held in memory: runs of one pixel and stretches of
// differing ones; unpacked, exactly `n` pixels again or nothing.
QByteArray packPixels(const quint32* pixels, qsizetype n);
std::optional<QByteArray> unpackPixels(const QByteArray& packed, qsizetype n);
// How a child that has ended did ("it exited with code 3", "it was killed by
// signal 11 (Segmentation fault)"), reaping it first: a crash leaves no line
// of its own in the log.
QString howItEnded(QProcess& process);
// Ended but not yet reaped: a zombie still takes signals.
bool endedUnreaped(qint64 pid);
// A process whose waits for a processor the deadlines leave out, from now
// until it is unwatched: a tool the journey waits on.
void watch(qint64 pid);
void unwatch(qint64 pid);
}
class XTestInput;

// A step that did not go as a user would see it go.
class JourneyFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit JourneyFailure(const QString& what) : std::runtime_error(what.toStdString()) {}
};
inline void check(bool ok, const QString& why) {
    if (!ok) throw JourneyFailure(why);
}

// One named item of a window, as the application drew it.
struct Item {
    QString name;
    QRect rect;  // window coordinates; only the part not clipped away when visible
    bool visible = false;
    bool enabled = false;
    bool focus = false;  // the keyboard focus is on it or inside it (for a block or cell: the caret)
    QString text;
    std::optional<bool> checked;
    QString kind;       // a block of the editor: "paragraph", "table", ...
    QString blockType;  // its block style ("header1", "blockquote", ...)
    QString within;     // a "cutText" entry (a text shown cut short): the named item it lies in
    quint64 window = 0;
    QRect windowGeometry;  // the window's place on the screen
    bool windowActive = false;

    QPoint centre() const { return rect.center(); }
    QString describe() const;
};

// A text shown only for a moment (a snack bar's message), as the application
// recorded it when it showed it: `number` counts them from its start.
struct PassingText {
    qint64 number = 0;
    QString name;  // the item that showed it
    QString text;
};

class ItemMap {
public:
    static ItemMap fromJson(const Json& map);
    // The same from the map's text, read straight into the items without a
    // tree of JSON values first; nothing when the text is not such a map.
    static std::optional<ItemMap> fromText(const QByteArray& text);
    qint64 answered() const { return answered_; }
    // How many passing texts the application has shown, and the last few.
    qint64 passingCount() const { return passingCount_; }
    const QList<PassingText>& passing() const { return passing_; }
    // Every item of that name in drawing order, shown or not.
    QList<Item> all(const QString& name) const;
    // The nth shown item of that name.
    std::optional<Item> shown(const QString& name, int nth = 0) const;
    // Shown items whose names start with the prefix (editor blocks, table cells).
    QList<Item> shownWithPrefix(const QString& prefix) const;
    // The item that has the keyboard focus and no named item inside it does.
    std::optional<Item> focused() const;
    bool empty() const { return items_.isEmpty(); }
    // A scrolling pane of some window is still moving (after a flick or a wheel turn).
    bool moving() const { return moving_; }
    // The windows listed, each once, when none of them is active.
    QList<quint64> inactiveWindows() const;
    // The shown items, one a line, for a failure message.
    QString summary() const;

private:
    friend class WindowDriver;
    qint64 answered_ = 0;
    qint64 passingCount_ = 0;
    QList<PassingText> passing_;
    QList<Item> items_;
    bool moving_ = false;
};

// What a wait for an item makes of the maps it reads one after another: the
// item once it is shown in an active window, `ready` holds, and two maps in a
// row give it and its window the same place; until then, which of these the
// maps left unmet, for the message of a wait that timed out.
class ItemWait {
public:
    ItemWait(QString name, std::function<bool(const Item&)> ready);
    // The item when this map, with the one before, settles the wait.
    std::optional<Item> offer(ItemMap map);
    // Offers the maps `next` reads until one settles the wait or `passed`
    // says the time is up, with `rest` between maps that lacked the item.
    // A map that had it all as the time ran out gets the one more it needs:
    // on a machine that answered it late, that one took most of the wait.
    std::optional<Item> run(const std::function<ItemMap()>& next, const std::function<bool()>& passed,
                            const std::function<void()>& rest);
    const ItemMap& last() const { return last_; }
    // What the last map lacked, or that it was the first to have it all, or
    // that the place kept changing; with the count of maps read.
    QString unmet() const;
    // The last map had it all: only the next one's agreeing on its place is left.
    bool placeLeft() const { return before_.has_value(); }
    // The window of the item when the last map had it in one not active.
    std::optional<quint64> inactiveWindow() const { return inactiveWindow_; }

private:
    enum class Lack { NoMap, Absent, Hidden, WindowInactive, NotReady, FirstAlike, Moved };
    QString name_;
    std::function<bool(const Item&)> ready_;
    ItemMap last_;
    std::optional<Item> before_;
    Lack lack_ = Lack::NoMap;
    int maps_ = 0;
    int met_ = 0;  // maps that had it all but the place
    std::optional<quint64> inactiveWindow_;
    // The places the item had in the last maps that had it all, latest last.
    QStringList places_;
};

// The loop of a wait on the maps: `next` read into `last` until `done` holds
// of one or `passed` says the time is up, `rest` between them; then one map
// more. The last map asked before the time ran out may have come after most
// of it, on a machine that answered it late, and a wait for an item to stay
// put over two maps needs the one after it. Whether `done` held.
bool readMapsUntil(ItemMap& last, const std::function<ItemMap()>& next, const std::function<bool(const ItemMap&)>& done,
                   const std::function<bool()>& passed, const std::function<void()>& rest);

// A wait's deadline that a loaded machine moves out. Of `ms`, only the time
// in which the journey's processes could run counts: this thread and the
// main thread of each X server, window manager and application the journeys
// started; the time they spent ready to run but waiting for a processor (the
// kernel's run delay) does not. An application of an instrumented build
// gets four times as long. Ten times that by the clock ends a wait whatever
// the load.
class Deadline {
public:
    explicit Deadline(int ms);
    bool passed();
    // What the wait is given before any load is counted, in ms.
    qint64 budgetMs() const { return budgetMs_; }

private:
    qint64 budgetMs_;
    qint64 started_;
    // Run delays when first seen and when last read, by process (0 for this
    // thread), so a process that ends keeps what it had counted.
    QMap<qint64, std::pair<qint64, qint64>> delays_;
};

// Runs a tool to its end; its output, or a failure naming it.
struct ToolResult {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// An X server of its own, on a display number it picks, with openbox running.
class Desktop {
public:
    static constexpr int kWidth = 1440;
    static constexpr int kHeight = 900;
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    QString display() const { return display_; }
    // A tool run on this display (xdotool, xclip, import) with arguments.
    ToolResult run(const QString& program, const QStringList& args, int timeoutMs = 15000) const;
    // Pointer and keyboard in xdotool's words ("mousemove --window W X Y click
    // 1", "key --delay 40 ctrl+a", "type -- text"), sent through the one X
    // connection the desktop keeps for input; other commands (moving a
    // window, a search) run xdotool itself.
    ToolResult xdo(const QStringList& args) const;
    // After xmodmap gave characters keys: the input connection reads the
    // keyboard again, so that they are typed with those keys.
    void keyboardChanged() const;
    // The whole screen as the server holds it now.
    QImage frame() const;
    // The whole screen as a PNG file; one inside the folder given to
    // holdShotsIn is kept in memory until writeHeldShots.
    bool screenshot(const QString& file) const;
    // A journey's pictures are looked at only when it fails: encoding each
    // as it is taken cost more than the steps between them.
    void holdShotsIn(const QString& folder) { heldFolder_ = folder; }
    void writeHeldShots() const;
    // What one window shows, in its own coordinates (those of the item map).
    QImage grabWindow(quint64 window) const;
    // Offers text on the clipboard as another program does, until the next
    // offer; or other bytes under another type ("image/png").
    void offerClipboard(const QByteArray& utf8, const QString& type = QStringLiteral("UTF8_STRING"));
    // The X server ends at once, as when a session's display is cut off;
    // nothing can be shown or typed afterwards.
    void killServer();
    // The window manager stops handling events (held) or goes on, as when a
    // busy machine leaves it no processor time.
    void holdWindowManager(bool held) const;
    // For a failure where a window never became active: whether the window
    // manager still runs and how the server and the manager see the window.
    QString windowReport(quint64 window) const;

private:
    struct HeldShot {
        QString file;
        QSize size;
        qsizetype bytesPerLine = 0;
        QByteArray packed;  // the pixels, run-length packed
    };

    QTemporaryDir dir_;
    QTemporaryDir frameDir_;
    QProcess xvfb_;
    QProcess wm_;
    QProcess clipboard_;
    QString display_;
    QString heldFolder_;
    mutable QList<HeldShot> held_;
    mutable std::unique_ptr<XTestInput> input_;
};

// The built application and a test helper as the journeys start them: this
// build's, or those of the build folder the journeys were configured to run
// against (TESSIK_JOURNEY_PROGRAMS: an instrumented driver against the
// optimised application and helpers).
QString applicationPath();
QString programPath(const QString& helper);

// A template for a temporary folder of a journey's in memory (/dev/shm where
// it can be written), for QTemporaryDir.
QString inMemoryFolderTemplate();

// A user's own folders, kept over restarts: home, support and runtime folder.
struct UserFolders {
    UserFolders();
    QTemporaryDir root;
    QString home;
    QString support;
    QString runtime;
    // A vault made under Documents the way the create dialog names it.
    QString vault(const QString& name) const { return home + QStringLiteral("/Documents/TesVaults/") + name; }
};

// A process whose windows a journey drives: its item map read back after
// an ask, the real pointer and keyboard sent to them.
class WindowDriver {
public:
    virtual ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    // Asks for the item map and waits for the answer (a frame after the ask).
    ItemMap map();
    // Waits until an item of that name is shown in the active window, where
    // two maps in a row agree (animations, layouts, the window manager placing
    // the window), and `ready` holds; returns it.
    Item waitFor(const QString& name, const std::function<bool(const Item&)>& ready = {}, int timeoutMs = 20000);
    // The map once two in a row are alike: what the application shows after
    // it has handled the input sent so far and laid out what that changed.
    ItemMap settledMap();
    // Waits until the map says so; fails with `what` and the map.
    ItemMap waitUntil(const std::function<bool(const ItemMap&)>& done, const QString& what, int timeoutMs = 20000);
    // Waits until no shown item has that name.
    void waitGone(const QString& name, int timeoutMs = 20000);
    // A message shown for a moment (a snack bar's) may be gone before the next
    // map on a loaded machine, so its wait reads what the application recorded
    // as it showed it: the mark, taken before the action, is the count of such
    // texts the last map gave, and the wait is for that text shown after it by
    // the item of that name.
    qint64 passingMark() const { return passingSeen_; }
    void waitForPassing(const QString& name, const QString& text, qint64 mark, int timeoutMs = 20000);

    // The pointer, at the centre of the item (or a point inside it).
    void click(const Item& item);
    void click(const QString& name) { click(waitFor(name)); }
    void clickAt(const Item& item, QPoint offset, int button = 1);
    void rightClickAt(const Item& item, QPoint offset) { clickAt(item, offset, 3); }
    // Two or three quick clicks of the first button at a point inside the item.
    void multiClickAt(const Item& item, QPoint offset, int clicks);
    // Typed key by key, as a keyboard would (any Unicode text, CJK included),
    // `delayMs` apart.
    void type(const QString& text, int delayMs = 15);
    // Keys in xdotool's names: "Return", "ctrl+a", "Escape".
    void key(const QString& keys);

    virtual bool running() const = 0;
    virtual qint64 pid() const = 0;
    // What it printed (standard output and error).
    virtual QString log() const = 0;
    // For a failure that finds it gone: `what`, how it ended when that can be
    // told, and the end of its log.
    QString goneReport(const QString& what);

protected:
    virtual QString endedHow() { return {}; }
    WindowDriver(Desktop& desktop, QString mapFile) : desktop_(desktop), mapFile_(std::move(mapFile)) {}
    void request();
    // For a timeout with no window active: how the desktop sees each window.
    QString inactiveReport(const ItemMap& last) const;
    Desktop& desktop_;
    QString mapFile_;
    qint64 asked_ = 0;

private:
    // Wakes a wait for the map as its file is replaced, rather than reading
    // and parsing it every few milliseconds.
    int watch_ = -1;
    struct Seen {
        quint64 inode = 0;
        qint64 modifiedNs = -1;
        bool operator==(const Seen&) const = default;
    } seen_;
    // The windows' text of the last map read and what it held: most maps are
    // asked again to see that nothing moved, and then read alike.
    QByteArray lastWindows_;
    ItemMap lastMap_;
    qint64 passingSeen_ = 0;
    std::optional<ItemMap> readMap(const QByteArray& text);
};

class SubWindowRun;

// One start of the application until it ends.
class AppRun : public WindowDriver {
public:
    // `environment` adds to or replaces what the application is started with.
    AppRun(Desktop& desktop, const UserFolders& folders, QString logFile,
           const QMap<QString, QString>& environment = {});
    ~AppRun() override;

    // The process of a sub-window the application started ("guide"), once
    // it writes its item map; it prints into the application's log.
    std::unique_ptr<SubWindowRun> subWindow(const QString& process, int timeoutMs = 30000);

    bool running() const override;
    qint64 pid() const override { return process_.processId(); }
    // Waits for the process to end: its exit code, or -1 when it crashed or did not end.
    int waitForExit(int timeoutMs = 30000);
    QString log() const override;
    // Lines of the log that are warnings or errors of the application's own,
    // leaving out `expected` (substrings).
    QStringList ownWarnings(const QStringList& expected = {}) const;

protected:
    QString endedHow() override;

private:
    QString logFile_;
    QProcess process_;
    qint64 watched_ = 0;
};

// A sub-window's own process, found by the pid its first map names.
class SubWindowRun : public WindowDriver {
public:
    SubWindowRun(Desktop& desktop, const AppRun& owner, QString mapFile, qint64 pid);
    ~SubWindowRun() override;
    bool running() const override;
    qint64 pid() const override { return pid_; }
    QString log() const override { return owner_.log(); }

private:
    const AppRun& owner_;
    qint64 pid_;
};

// What the vault holds, read in another process with the application's own
// reader (vault_dump_helper).
struct VaultDump {
    Json json;
    // The notes that are not in the trash.
    QList<Json> notes() const;
    QList<Json> trashed() const;
    // The blocks of a note, as "type: text" lines (table cells joined by " | ").
    static QStringList blockLines(const Json& note);
};
VaultDump readVault(const QString& folder, const QString& password);
// Reads the vault again until `done` holds of it: the application saves on
// its own time, later on a loaded machine. Fails with `what` and the notes.
VaultDump waitForVault(const QString& folder, const QString& password, const std::function<bool(const VaultDump&)>& done,
                       const QString& what, int timeoutMs = 30000);
// SHA-256 of every file under the folder, by relative path.
QMap<QString, QByteArray> fileHashes(const QString& folder);
// "changed x", "added y", "removed z" between two such takes.
QStringList changedFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after);

// A start's environment for a journey whose checks need what only OpenGL
// draws; the others run on the software scene graph.
inline QMap<QString, QString> onOpenGl(QMap<QString, QString> environment = {}) {
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QString());
    environment.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    return environment;
}

// A journey of one test: its desktop, its user's folders, its steps. Each
// step is followed by a screenshot; when a step fails, every screenshot of
// the journey is kept in the build's test-logs/journeys/<test>/, with
// timing.txt: each step's time and where the journey's time went (starts,
// item maps, tools, screenshots, pauses; processor time of each). With
// TESSIK_JOURNEY_TIMING=1 those figures (not the steps) end its output.
class Journey {
public:
    Journey();
    ~Journey();

    Desktop& desktop() { return *desktop_; }
    UserFolders& folders() { return folders_; }
    // A new start of the application in this journey's folders.
    AppRun& start(const QMap<QString, QString>& environment = {});
    AppRun& app();
    // Runs one step: `body` may throw JourneyFailure.
    void step(const QString& what, const std::function<void()>& body);
    // Runs the steps of the whole journey; a failure becomes the test's, with
    // the step, the application's log and where the screenshots are.
    void run(const std::function<void()>& steps);
    QString shotsFolder() const { return shots_.path(); }

private:
    void shoot(const QString& name);
    QString keepShots();
    void closeLedger();

    std::unique_ptr<detail_journey::Ledger> ledger_;
    detail_journey::Ledger* outerLedger_ = nullptr;
    std::unique_ptr<Desktop> desktop_;
    UserFolders folders_;
    QTemporaryDir shots_;
    std::unique_ptr<AppRun> app_;
    int starts_ = 0;
    int steps_ = 0;
    QString current_;
    QString kept_;
};

// The variables that start the application with its clock (the wall clock
// only) moved by `offset`, such as "-1h", through libfaketime.
QMap<QString, QString> clockMovedBy(const QString& offset);
// The same, with the clock set to noon of `day` and running on from there: a
// journey that compares the application's days with its own stays on its day
// when it runs across a midnight.
QMap<QString, QString> clockAtNoonOf(const QDate& day);

// The settings file a first start reads, written into the user's folders
// before it: `app` holds the application's settings ("locale", "editor").
void writeAppSettings(const UserFolders& folders, const Json& app);
// The common road: the welcome screen's create dialog, a name, a password
// twice and an optional hint, and the recovery key acknowledged. Returns the
// recovery key the dialog showed.
QString createVault(AppRun& app, const QString& name, const QString& password, const QString& hint = {});
// The same from the create dialog on, wherever it was opened.
QString fillCreateDialog(AppRun& app, const QString& name, const QString& password, const QString& hint = {});
// Wheel notches over the settings center's page until the item shows whole
// inside it; returns the item as it then shows.
Item scrollSettingsTo(AppRun& app, Desktop& desktop, const QString& name);
// The same inside any scrolling pane: the item whole, `topMargin` below the
// pane's top and `bottomMargin` above its bottom.
Item scrollWithin(WindowDriver& app, Desktop& desktop, const QString& paneName, const QString& name, int topMargin = 0,
                  int bottomMargin = 0);
// A click on an item of a scrolling pane that opens `opens` (a dialog, a
// menu): a busy application may move the pane after two maps agreed on the
// item (a wheel turn taken late), and the click then lands beside it. When
// nothing opened and the item no longer stands where the click went, it is
// clicked again where it now is; returns what opened.
Item clickOpening(WindowDriver& app, const Item& item, const QString& opens, int timeoutMs = 20000);
// A click into the field, the wait for its keyboard, Ctrl+A and the text:
// what it held is replaced.
void typeInto(AppRun& app, const QString& field, const QString& text);
// Whether a shown block of the open note's editor holds the text.
bool editorShows(const ItemMap& m, const QString& text);
// With TESSIK_SAVE_GRABS set, a screenshot NAME.png there, `settleMs` after
// the call (what is drawn off the UI thread, formulas and pictures, lands late).
void keepScreen(Journey& j, const QString& name, int settleMs = 0);
// A snack bar starting with the text, shown since `mark`: it stays only a
// moment, and the map's record of passing texts keeps it for a loaded machine.
void waitForSnackSince(AppRun& app, const QString& start, qint64 mark, int timeoutMs = 60000);
// The vault center from the activity bar, at a section of its rail; and its close.
void openVaultCenterAt(AppRun& app, const QString& section);
void closeVaultCenter(AppRun& app);
// The sync section's Sync Now button once it takes a press, in the language
// of `locale` ("en", "zh"): while a round runs (a push or the first round) it
// reads "Syncing…" and a press does nothing, so a press then would leave the
// journey waiting on that round instead of its own.
Item syncNowButton(AppRun& app, const char* locale);
// Wheel notches over the vault center's page until the item shows whole in it.
Item scrollVaultCenterTo(AppRun& app, Desktop& desktop, const QString& name);
// The launch unlock form: the password typed and Return.
void unlockAtLaunch(AppRun& app, const QString& password);
// The open note locked with a password of its own, from its header's action.
void lockOpenNote(AppRun& app, Desktop& desktop, const QString& password);
// Waits until a new note's body paragraph has the keyboard; for a note asked
// for while no empty body had it, else any map of that one would pass.
void waitForTheCaretInANewNotesBody(AppRun& app);
// The same, where the map taken before the note was asked for may show the
// caret in an empty body already (the last new note's): it waits for the
// caret in the note that came after that map.
void waitForTheCaretInANewNotesBody(AppRun& app, const ItemMap& before);
bool caretInTheNewNotesBody(const ItemMap& before, const ItemMap& now);
// The library's new-note button, and the wait above.
void newNoteWithTheCaretInItsBody(AppRun& app);
// Screens cross-fade: waits until one is shown and the one it replaced has
// faded out (a faded-out screen still lists its items, hidden).
void waitForOneScreen(AppRun& app);
// Ctrl+Q from the search field (in the editor it quotes) and the quit
// dialog's confirmation; the process's exit code.
int quit(AppRun& app);

// The strongest contrast inside the rectangle of a grabbed window against its
// commonest colour there (the ground under the text): text that reads reaches
// 4.5, a line of small icons 3.
double textContrast(const QImage& image, const QRect& rect);
// How much is drawn inside the rectangle of a grabbed window: the pixels whose
// contrast to its commonest colour (a picture's paper) is 2 or more, the
// strokes of its text and lines. A picture with more writing has more.
int inkPixels(const QImage& image, const QRect& rect);
// The note's card in the library's card grid ("card_" + id) while it shows a
// picture (the note's thumbnail or cover): the writing in that picture above
// the card's strip of kind and date, whose time of day may turn over meanwhile.
// None while the card is not in view or shows no picture.
std::optional<int> cardPictureInk(Journey& j, const ItemMap& m, const QString& noteId);
// That writing once two maps in a row read the same and `enough` holds: a
// frame grabbed while the grid comes in or the picture is swapped reads more
// or less than the picture holds, for a map or so.
int waitForCardPictureInk(Journey& j, WindowDriver& app, const QString& noteId, const std::function<bool(int)>& enough,
                          const QString& what, int timeoutMs = 20000);
// The id of the listed note with that title; fails when there is none.
QString noteIdOf(const VaultDump& vault, const QString& title);

// Ctrl+comma, Appearance, the language box's Chinese, then the center closes.
void switchToChinese(AppRun& app);

// The settings center's AI section as a new user fills it: AI on, the custom
// preset pointed at `base` (an OpenAI-style address ending in /v1), its models detected, "test-chat" chosen, then
// the "test-embed" embedding model; the center closes. `shot` hears
// "provider" and "embedding" as each part is filled.
void setUpLocalAi(AppRun& app, Desktop& desktop, const QString& base,
                  const std::function<void(const QString& part)>& shot = {});

// The tagged notes and tags of the tag journeys, written into the vault made
// at `folder` by a helper process (tag_vault_fixture_helper), with the
// inferred parents when asked.
void fillTagVault(const QString& folder, const QString& password, bool inferred = false);
// Any such helper: `helper` run on the vault at `folder` with `args`, the
// password on its standard input.
void fillVaultWith(const QString& helper, const QString& folder, const QString& password, const QStringList& args = {},
                   const QMap<QString, QString>& environment = {});
// The texts shown cut short (elided, or past their last line) inside the
// shown item of that name: what a user cannot read whole there.
QStringList cutTextsIn(const ItemMap& map, const QString& name);
// The first shown item of that name with exactly that text.
std::optional<Item> shownWithText(const ItemMap& map, const QString& name, const QString& text);
// The library's titles-list row of a note, once it shows and stands still.
Item waitForTitleRow(AppRun& app, const QString& title);
// The export panel's Export, then the save dialog's button `saveLabel` once
// it proposes a name `proposed` takes; waits until the progress dialog's
// title reads `completed`. The name it proposed.
QString exportAndSave(AppRun& app, const std::function<bool(const QString&)>& proposed, const QString& saveLabel,
                      const QString& completed, int timeoutMs = 120000);
// exportAndSave for a file `name` the save dialog proposes in ~/Documents;
// `picture` runs once the progress dialog shows it completed. The saved
// path, once the file is there; the progress dialog stays open.
QString exportAndSaveToDocuments(Journey& j, AppRun& app, const QString& name, const QString& saveLabel,
                                 const QString& completed, const std::function<void()>& picture,
                                 int timeoutMs = 120000);
// Clicks the open menu's row of that label and waits for the menu to close.
void chooseMenuRow(AppRun& app, const QString& label);
// Waits until the toolbox has slid in whole; its panel, as then shown.
// While it slides its panel reaches past the pane's right edge to the
// window's, which clips it, and two maps taken between two ticks of the
// slide agree: a tab's place read then is another tab's once the click lands.
Item waitForToolboxOpen(AppRun& app, int timeoutMs = 20000);
// A new note: its body typed, then its title typed over the date, and a
// click back in the body, which commits the title to the list.
void newNoteWithBodyAndTitle(AppRun& app, const QString& title, const QString& body);
// xdotool with these arguments on the journey's desktop; a failure ends the step.
void xdo(Journey& j, const QStringList& args);
// The pointer moved to `at` in the window of the item (window coordinates).
void pointerTo(Journey& j, const Item& in, QPoint at);
// jq's compact answer to `filter` on the file.
QString jqCompact(const QString& file, const QString& filter);
// The Agent API pane's Copy, clicked until the clipboard holds a token (64
// hex digits), at most three times: the settings pane's content can still
// settle after it opens and move the button from under a click. The token.
QString copyAgentApiToken(AppRun& app, Journey& j);
// The Agent API pane's eye, clicked until the token field shows the token,
// at most three times, for the same reason; the token it shows.
QString revealAgentApiToken(AppRun& app, Journey& j);
// A port nothing listens on, for a server the app starts, kept for this
// journey alone while its process runs: two apps given the default one at
// once, one of them could not listen.
quint16 freePort();

// A D-Bus session of the journey's own that activates nothing by itself;
// the services a journey needs it starts there.
class SessionBus {
public:
    explicit SessionBus(const UserFolders& folders);
    ~SessionBus();
    QString address() const { return address_; }

private:
    QString address_;
    QProcess bus_;
};

// Developer mode, as a user turns it on: Help, About, Ctrl+Alt and five
// clicks on the version line.
void turnOnDeveloperMode(AppRun& app, Desktop& desktop);
// The settings center's Editor section: Markdown as the editing mode.
void chooseMarkdownEditing(AppRun& app, Desktop& desktop);
// The texts of a JSON array of texts (a vault dump's tag list); empty for anything else.
QStringList jsonTexts(const Json& array);

}  // namespace journeys
