#pragma once
// The rules of the address field for remote services (WebDAV, AI endpoints):
// the scheme apart from the rest, which hosts count as this machine, and
// what counts as a usable address. Also used on their own, for example to
// show a default address without its scheme.
#include <QtCore/QString>

namespace url_input {

struct SplitUrl {
    QString scheme;  // "https" or "http"
    QString rest;    // host and path, letter case kept
    bool operator==(const SplitUrl&) const = default;
};

// Trims the text and takes off an "https://" or "http://" in any letter
// case; without one the scheme is "https" and the rest the trimmed text.
SplitUrl splitUrl(const QString& text);

// The empty text, or a URI with a scheme, an authority and a non-empty host
// (Qt's strict parsing: a port must be a number).
bool isValidFullUrl(const QString& text);

// Whether a host-and-path text names this machine: localhost, 127.0.0.1 or
// ::1 (bare, in brackets, with a port or a path), in any letter case. Other
// loopback or private addresses and longer names do not count.
bool isLocalhostHost(const QString& hostAndPath);

// Every "/" at the end removed.
QString stripTrailingSlashes(const QString& text);

}  // namespace url_input
