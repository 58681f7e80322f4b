#pragma once
// A map of the windows' named items (object name, rectangle in the window,
// visible, enabled, focus, text), written to a file for a driver outside the
// process that moves the real pointer and keyboard. It exists only when
// TESSIK_ITEM_MAP names that file: the driver sends SIGUSR1 and the map of
// the next frame is written once it is drawn, so nothing runs while nobody
// asks. Texts shown only for a moment (widgets/common/passing_texts.h) are
// kept for it as they are shown, the last few of them, since a map may come
// after one has gone.
#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <string>

class QQuickWindow;
class QSocketNotifier;
class QTimer;

class ItemMapWriter : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kVariable = "TESSIK_ITEM_MAP";

    // Made once, when the variable is set (nullptr otherwise); writes a first
    // map with no window drawn yet, which tells the driver it may ask. A
    // sub-window's process inherits the variable and writes beside the main
    // window's file, to "<file>.<process>" (the map names its pid).
    static ItemMapWriter* installFromEnvironment(QObject* parent, const QString& process = {});

    // One window's part of the map: its place on the screen and every item
    // that has an object name, in drawing order (parsed from the text the
    // map holds).
    static Json describe(QQuickWindow& window);

    ~ItemMapWriter() override;

private:
    ItemMapWriter(QString path, QObject* parent);
    void readRequest();
    void startRound();
    void framePrepared(QQuickWindow* window);
    void frameShown(QQuickWindow* window);
    void dropFrameHooks();
    void write();
    void passed(const QString& item, const QString& text);

    struct Passing {
        qint64 number = 0;
        QString item;
        QString text;
    };
    static constexpr qsizetype kPassingKept = 32;

    QString path_;
    int readFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* fallback_ = nullptr;
    QList<QPointer<QQuickWindow>> waiting_;
    // Each waited-on window's part of the map, read as its frame was prepared.
    QHash<const QQuickWindow*, std::string> prepared_;
    QList<QMetaObject::Connection> frameHooks_;
    qint64 serial_ = 0;
    // Requests read so far, and those the map being prepared answers.
    qint64 requested_ = 0;
    qint64 roundFor_ = 0;
    qsizetype lastSize_ = 0;
    QList<Passing> passing_;
    qint64 passingCount_ = 0;
};
