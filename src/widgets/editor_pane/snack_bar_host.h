#pragma once
// Where the editor shows a message at the foot of the pane that the editor
// itself closes again (a download under way). Without a host the editor goes
// on silently.
#include <QtCore/QString>

#include <chrono>

class SnackBarHost {
public:
    virtual ~SnackBarHost() = default;
    // Replaces any message shown; the id closes this one only.
    virtual int showSnackBar(const QString& message, std::chrono::milliseconds duration) = 0;
    virtual void closeSnackBar(int id) = 0;
};
