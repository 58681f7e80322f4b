// The file and folder choosers over the window: their buttons and file types
// read in the interface language, a chooser for some kinds lists only those,
// and cancelling chooses nothing.
#include "dialog_view_fixture.h"

#include "support/qt_printers.h"
#include "widgets/dialogs/quick_folder_picker.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>

#include <functional>

namespace quick_folder_picker_view_test {

// The shown items whose text (or a combo box's shown text) is `text`.
QList<QQuickItem*> itemsShowing(QQuickItem* root, const QString& text) {
    QList<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        for (const char* name : {"text", "displayText"}) {
            if (item->property(name).toString() == text) {
                out << item;
                break;
            }
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return out;
}

// The file names the open chooser lists, by their rows.
QMap<QString, QQuickItem*> listedFiles(QQuickItem* root) {
    QMap<QString, QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        const QVariant name = item->property("fileName");
        if (name.isValid() && !item->property("fileIsDir").toBool()) out.insert(name.toString(), item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return out;
}

TEST_F(DialogViewTest, ChoosersNameTheirButtonsAndFileTypesInTheInterfaceLanguage) {
    openWindow(1000, 760);
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    ASSERT_TRUE(QDir(start.path()).mkpath(QStringLiteral("inner")));
    struct Case {
        const char* name;
        bool zh;
        const char* accept;
        const char* cancel;
        const char* types;  // the file type list, when the chooser has one
        const char* label;  // a label of Qt's own dialog, when it has one
    };
    const Case cases[] = {
        {"open", true, "打开", "取消", "所有文件 (*)", "文件类型"},
        {"open", false, "Open", "Cancel", "All Files (*)", "Filter"},
        // An extension matches in any case.
        {"images", true, "打开", "取消",
         "图片 (*.[pP][nN][gG] *.[jJ][pP][gG] *.[jJ][pP][eE][gG] *.[gG][iI][fF] *.[wW][eE][bB][pP] *.[bB][mM][pP] "
         "*.[hH][eE][iI][cC] *.[hH][eE][iI][fF])",
         "文件类型"},
        {"folder", true, "选择文件夹", "取消", nullptr, nullptr},
        {"folder", false, "Choose Folder", "Cancel", nullptr, nullptr},
        {"save", true, "保存", "取消", "所有文件 (*)", "文件名"},
        {"save", false, "Save", "Cancel", "All Files (*)", "File name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.zh ? " zh" : " en"));
        setInterfaceChinese(c.zh);
        QuickFileOpenDialog files;
        QuickFolderPicker folders;
        const QString kind = QString::fromLatin1(c.name);
        // Each chooser ends in a list of what was chosen, empty when nothing was.
        QCoro::Task<QStringList> task = [](QString kind, QuickFileOpenDialog& files, QuickFolderPicker& folders,
                                           QString start) -> QCoro::Task<QStringList> {
            if (kind == u"open") co_return co_await files.pickFiles(false);
            if (kind == u"images") co_return co_await files.pickFiles(true);
            std::optional<QString> one;
            if (kind == u"folder") one = co_await folders.pickFolder(start);
            else one = co_await files.pickSaveFile(QStringLiteral("笔记"), QStringLiteral("a.md"));
            co_return one ? QStringList{*one} : QStringList{};
        }(kind, files, folders, start.path());
        shown();
        QQuickItem* root = window()->contentItem();
        EXPECT_FALSE(itemsShowing(root, QString::fromUtf8(c.accept)).isEmpty()) << "accept button";
        const QList<QQuickItem*> cancel = itemsShowing(root, QString::fromUtf8(c.cancel));
        if (c.types) {
            EXPECT_FALSE(itemsShowing(root, QString::fromUtf8(c.types)).isEmpty()) << "file types";
        }
        if (c.label) {
            EXPECT_FALSE(itemsShowing(root, QString::fromUtf8(c.label)).isEmpty()) << c.label;
        }
        if (c.zh) {
            for (const char* english : {"Open", "Cancel", "Save", "All Files (*)", "Filter", "File name"}) {
                EXPECT_TRUE(itemsShowing(root, QString::fromLatin1(english)).isEmpty()) << english;
            }
        }
        ASSERT_FALSE(cancel.isEmpty()) << "cancel button";
        click(cancel.first());
        settle(150);
        EXPECT_TRUE(runSync(std::move(task)).isEmpty());
    }
}

// A chooser for some kinds lists only those kinds, in any case, under one
// named type, and a listed file is what it gives back.
TEST_F(DialogViewTest, AChooserForSomeKindsListsAndGivesOnlyThose) {
    openWindow(1000, 760);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* name : {"vault.nbk", "vault.zip", "OLD.ZIP", "notes.txt", "vault.nbk.bak"}) {
        QFile f(QDir(home.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
    }
    // The chooser opens in the home folder.
    struct HomeFor {
        QByteArray old = qgetenv("HOME");
        explicit HomeFor(const QString& path) { qputenv("HOME", QFile::encodeName(path)); }
        ~HomeFor() { qputenv("HOME", old); }
    } homeFor(home.path());
    struct Case {
        bool zh;
        const char* types;
        const char* pick;  // the row chosen, or none to cancel
    };
    const Case cases[] = {
        {true, "备份包 (*.[nN][bB][kK] *.[zZ][iI][pP])", "vault.nbk"},
        {false, "Backup Packages (*.[nN][bB][kK] *.[zZ][iI][pP])", "OLD.ZIP"},
        {true, "备份包 (*.[nN][bB][kK] *.[zZ][iI][pP])", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.types) + (c.pick ? c.pick : " cancelled"));
        setInterfaceChinese(c.zh);
        QuickFileOpenDialog files;
        const FileKinds kinds{bilingual(QStringLiteral("Backup Packages"), QStringLiteral("备份包")),
                              {QStringLiteral("nbk"), QStringLiteral("zip")}};
        QCoro::Task<std::optional<QString>> task = files.pickFile(kinds);
        QMap<QString, QQuickItem*> listed;
        QElapsedTimer waited;
        waited.start();
        // The folder is read in the background.
        while (listed.size() < 3 && waited.elapsed() < 3000) {
            settle(50);
            listed = listedFiles(window()->contentItem());
        }
        QQuickItem* root = window()->contentItem();
        // An extension in capitals is offered too.
        EXPECT_EQ(listed.keys(), (QStringList{"OLD.ZIP", "vault.nbk", "vault.zip"}));
        EXPECT_FALSE(itemsShowing(root, QString::fromUtf8(c.types)).isEmpty()) << "file types";
        for (const char* any : {"所有文件 (*)", "All Files (*)"}) {
            EXPECT_TRUE(itemsShowing(root, QString::fromUtf8(any)).isEmpty()) << any;
        }
        const QString accept = c.zh ? QStringLiteral("打开") : QStringLiteral("Open");
        const QString cancel = c.zh ? QStringLiteral("取消") : QStringLiteral("Cancel");
        if (c.pick) {
            ASSERT_TRUE(listed.contains(QString::fromLatin1(c.pick)));
            click(listed.value(QString::fromLatin1(c.pick)));
        }
        const QList<QQuickItem*> button = itemsShowing(root, c.pick ? accept : cancel);
        ASSERT_FALSE(button.isEmpty());
        click(button.first());
        settle(150);
        const std::optional<QString> chosen = runSync(std::move(task));
        if (c.pick) {
            EXPECT_EQ(chosen, QDir(home.path()).filePath(QString::fromLatin1(c.pick)));
        } else {
            EXPECT_FALSE(chosen);
        }
    }
}

// What is typed into the save chooser's name field is where the file goes:
// a bare name in the shown folder, a folder below it, or a whole path.
TEST_F(DialogViewTest, TheSaveChooserGivesWhatIsTypedIntoItsNameField) {
    openWindow(1000, 760);
    QTemporaryDir home, elsewhere;
    ASSERT_TRUE(home.isValid() && elsewhere.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents/inner")));
    struct HomeFor {
        QByteArray old = qgetenv("HOME");
        explicit HomeFor(const QString& path) { qputenv("HOME", QFile::encodeName(path)); }
        ~HomeFor() { qputenv("HOME", old); }
    } homeFor(home.path());
    const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
    struct Case {
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("board.png"), QDir(documents).filePath(QStringLiteral("board.png"))},
        {QStringLiteral("inner/board.canvas"), QDir(documents).filePath(QStringLiteral("inner/board.canvas"))},
        {QDir(elsewhere.path()).filePath(QStringLiteral("board.png")), QDir(elsewhere.path()).filePath(QStringLiteral("board.png"))},
    };
    setInterfaceChinese(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QuickFileOpenDialog files;
        QCoro::Task<std::optional<QString>> task = files.pickSaveFile(QStringLiteral("Export"), QStringLiteral("canvas.png"));
        shown();
        QQuickItem* field = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == u"fileNameTextField" && item->isVisible()) field = item;
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(window()->contentItem());
        ASSERT_TRUE(field);
        click(field);
        key(Qt::Key_A, Qt::ControlModifier);
        type(c.typed);
        ASSERT_EQ(field->property("text").toString(), c.typed);
        const QList<QQuickItem*> save = itemsShowing(window()->contentItem(), QStringLiteral("Save"));
        ASSERT_FALSE(save.isEmpty());
        click(save.first());
        settle(150);
        EXPECT_EQ(runSync(std::move(task)), std::optional<QString>(c.expected));
    }
}

}  // namespace quick_folder_picker_view_test
