#pragma once
// Method calls between the windows' processes over a local socket.
//
// The main window listens in a folder private to the user (0700) under the
// runtime folder. It starts every sub-window itself and hands it the
// socket's path and a secret made for this run on the child's standard
// input (never on the command line or in the environment, which other
// processes can read). A connection must come from a process of the same
// user, checked with the socket's peer credentials, and must prove the
// secret in its first frame; until then nothing it sends is read as a call.
//
// Frames are a 4-byte big-endian length and compact JSON:
//   {"t":"hello","secret":"<hex>","window_id":N}   sub-window → main window
//   {"t":"welcome"}                                  main window → sub-window
//   {"t":"call","id":N,"method":"…","args":…}        either way
//   {"t":"reply","id":N,"ok":true,"value":…}
//   {"t":"reply","id":N,"ok":false,"en":"…","zh":"…","code":"…"}
#include "services/window_channel/window_channel.h"

#include <QtCore/QHash>
#include <QtCore/QIODevice>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtCore/QRect>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;

// Where a new window shows and what its title says, set by the window that
// creates it.
struct WindowPlacement {
    QRect frame;
    QString title;
};

// What a sub-window needs to reach the main window, and its placement.
struct WindowTicket {
    QString server;     // the socket's path
    QByteArray secret;  // hex text
    std::optional<WindowPlacement> placement;
    Json toJson() const;
    static std::optional<WindowTicket> fromJson(const Json& value);
    // One line of JSON from the device (a child's standard input), read
    // blocking; nullopt when there is none or it is malformed.
    static std::optional<WindowTicket> readLine(QIODevice& device);
    // The ticket on this process's standard input; nullopt when the input
    // is a terminal, empty or malformed.
    static std::optional<WindowTicket> readFromStdin();
};

// One connection between two windows, after the handshake.
class WindowLink : public QObject, public WindowChannel {
    Q_OBJECT

public:
    using HandlerTable = QHash<QString, Handler>;

    // Largest frame accepted from an authenticated peer (attachments travel
    // as base64 text).
    static constexpr qint64 kMaxFrameBytes = 256LL * 1024 * 1024;
    // Largest frame before the peer proved the secret.
    static constexpr qint64 kMaxHelloBytes = 4096;

    // Takes the socket over; `alreadyRead` is what arrived behind the handshake.
    WindowLink(QLocalSocket* socket, std::shared_ptr<HandlerTable> handlers, int peerWindowId,
               QByteArray alreadyRead = {}, QObject* parent = nullptr);
    ~WindowLink() override;
    // The way to make one: the link is deleted by the event loop once the
    // last owner lets go.
    static std::shared_ptr<WindowLink> make(QLocalSocket* socket, std::shared_ptr<HandlerTable> handlers,
                                            int peerWindowId, QByteArray alreadyRead = {});

    // Sub-window side: connects to the main window, proves the ticket and
    // waits (blocking, at start-up) for the welcome. WindowCallError when
    // the main window cannot be reached or refuses.
    static std::shared_ptr<WindowLink> connectToMainWindow(const WindowTicket& ticket, int windowId,
                                                           int timeoutMs = 5000);

    QCoro::Task<Json> invokeMethod(QString method, Json args) override;
    void setMethodHandler(const QString& method, Handler handler) override;
    void removeMethodHandler(const QString& method) override;

    int peerWindowId() const { return peerWindowId_; }
    bool isConnected() const;
    void close();

    // Frame codec shared with the handshake.
    static QByteArray frame(const Json& value);
    // Takes one whole frame off the front of `buffer`; nullopt when it is
    // not complete yet. `tooLarge` is set when the announced length exceeds `maxBytes`.
    static std::optional<QByteArray> takeFrame(QByteArray& buffer, qint64 maxBytes, bool* tooLarge);

Q_SIGNALS:
    void disconnected();

private:
    struct Reply;
    void onReadyRead();
    void handleFrame(const Json& frame);
    void answer(qint64 id, QString method, Json args);
    void send(const Json& value);
    void failPending();

    QLocalSocket* socket_;
    std::shared_ptr<HandlerTable> handlers_;
    int peerWindowId_;
    QByteArray buffer_;
    qint64 nextCallId_ = 1;
    QHash<qint64, std::shared_ptr<QPromise<std::shared_ptr<Reply>>>> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The main window's end: the listening socket, the sub-window processes it
// started and one link per connected sub-window.
class WindowHost : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Parent of a private socket folder made for this host; the
        // application's private runtime folder when empty.
        QString runtimeBase;
        // The program a sub-window runs; this executable when empty.
        QString program;
        // How long a new connection may take to prove the secret.
        int helloTimeoutMs = 5000;
    };

    WindowHost();
    explicit WindowHost(Options options, QObject* parent = nullptr);
    ~WindowHost() override;

    // Makes the private folder and listens. IoError when that fails.
    void listen();
    bool isListening() const;
    QString folder() const { return folder_; }
    QString serverPath() const { return serverPath_; }
    WindowTicket ticket() const;

    // Starts a sub-window: the program with "multi_window", a new id and the
    // arguments' JSON text; the ticket and the placement go to its standard
    // input. The id.
    int createWindow(const Json& arguments, std::optional<WindowPlacement> placement = std::nullopt);
    // The id the next createWindow gives (a frame may cascade by it).
    int nextWindowId() const { return nextWindowId_; }
    // An id that a process started elsewhere (with this host's ticket) may
    // connect with.
    int reserveWindowId();
    // Ids of the sub-windows that run (started and not ended) or are connected.
    QList<int> subWindowIds() const;
    std::shared_ptr<WindowLink> link(int windowId) const;
    // The links a call can still go through, in the order of their ids. A
    // window closes its line as it ends, and its process may run on for a
    // while after it (its tear-down, a loaded machine): it is listed by
    // subWindowIds() until then, but not here.
    QList<std::shared_ptr<WindowLink>> connectedLinks() const;
    // The sub-windows a user still has: those of subWindowIds() but the ones
    // whose line closed (ending; a call to them fails as gone). A window that
    // starts and has not connected yet is listed.
    QList<int> openWindowIds() const;
    // The arguments a window this host started was given; none for another id.
    std::optional<Json> argumentsOf(int windowId) const;
    // Calls a method on a sub-window; WindowCallError when it is not connected.
    QCoro::Task<Json> invokeMethod(int windowId, QString method, Json args);
    // The handlers answering calls from every sub-window.
    WindowChannel& incoming();

    // The folder under the base that holds the socket: made 0700 and checked
    // to be the user's own; a fresh private one when that name is taken.
    static QString ensurePrivateFolder(const QString& base);

Q_SIGNALS:
    void windowConnected(int windowId);
    void windowClosed(int windowId);

private:
    class Incoming;
    void onNewConnection();
    void onHelloData(QLocalSocket* socket);
    void dropWindow(int windowId);

    Options options_;
    QLocalServer* server_ = nullptr;
    QString folder_;
    QString serverPath_;
    QByteArray secretHex_;
    std::shared_ptr<WindowLink::HandlerTable> handlers_;
    std::unique_ptr<Incoming> incoming_;
    int nextWindowId_ = 1;
    QSet<int> expected_;
    QHash<int, QPointer<QProcess>> processes_;
    QHash<int, Json> arguments_;
    QHash<int, std::shared_ptr<WindowLink>> links_;
    QHash<QLocalSocket*, QByteArray> helloBuffers_;
};

// The uid of the process at the other end of a connected local socket;
// nullopt when the system does not tell.
std::optional<uint> localPeerUid(qintptr socketDescriptor);
