#pragma once
#include <QtCore/QString>

struct SanitizedUrl {
    QString text;
    // Whether any full-width character was replaced.
    bool changed = false;
};

// Replaces the full-width forms of : / . ? & = % # @ that a Chinese input
// method types, so "https：／／dav．example．com" becomes a usable URL.
SanitizedUrl sanitizeFullwidthUrl(const QString& url);
