#pragma once
#include <QtCore/QString>

class QVConfig {
public:
    QVConfig() = delete;

    // The label font pickers show for "no explicit family"; a chosen family
    // equal to it means the same.
    static QString defaultFont();
    // True for an empty family and for the label in either language, so a
    // choice saved under one language still reads as the default in the other.
    static bool isDefaultFont(const QString& family);
};
