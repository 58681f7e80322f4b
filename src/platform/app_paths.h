#pragma once
#include <QtCore/QString>

// Standard folders of the application.
class AppPaths {
public:
    // The per-user application support folder (created when missing).
    static QString supportDir();
    // The system's temporary folder.
    static QString tempDir();
    // The user's documents folder.
    static QString documentsDir();
    static QString homeDir();

    // Tests and portable runs point the support folder elsewhere.
    static void setSupportDirOverride(const QString& dir);
};
