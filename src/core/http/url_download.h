#pragma once
// Fetches the bytes behind a web address a user pasted (a picture link):
// GET only, http and https only (redirects included), no cookies kept or
// sent, bounded in time and size.
#include <QCoro/QCoroTask>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>

struct DownloadLimits {
    // Until the request is on the wire.
    std::chrono::milliseconds connect{std::chrono::seconds(10)};
    // Until the response's head arrives, and the longest stall of its body.
    std::chrono::milliseconds response{std::chrono::seconds(30)};
    qint64 maxBytes = 52'428'800;
    int maxRedirects = 10;
    // Only a 200 answer gives a body; other 2xx answers give nothing.
    bool onlyOk = false;
    // A body past maxBytes gives what had arrived, the chunk that crossed
    // the limit included, instead of nothing (a page's head is enough).
    bool keepHeadPastLimit = false;
};

struct DownloadedBody {
    QByteArray bytes;
    // The answer's "Content-Type" as sent; empty when it sent none.
    QString contentType;
};

// Request headers that replace the defaults of the same name.
using DownloadHeaders = QList<QPair<QByteArray, QByteArray>>;

// The body of a 2xx answer. Nothing for another status, a time-out, a body
// over the limit, a redirect to another scheme or an address that is not
// http(s). A failure to reach the server throws IoError ("network_error").
QCoro::Task<std::optional<QByteArray>> downloadUrlBytes(QUrl url, DownloadLimits limits = {},
                                                        DownloadHeaders headers = {});
// downloadUrlBytes with the answer's content type.
QCoro::Task<std::optional<DownloadedBody>> downloadUrl(QUrl url, DownloadLimits limits = {},
                                                       DownloadHeaders headers = {});
