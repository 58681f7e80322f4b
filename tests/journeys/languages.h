#pragma once
// The two languages a journey suite runs in, its tests named by them
// (".../english", ".../chinese").
#include <QtCore/QList>

#include <gtest/gtest.h>

#include <string>

namespace journeys {

struct Language {
    const char* name;    // the test's suffix
    const char* locale;  // the settings' "locale"
};

inline const QList<Language>& englishAndChinese() {
    static const QList<Language> all{{"english", "en"}, {"chinese", "zh"}};
    return all;
}

inline std::string languageName(const ::testing::TestParamInfo<Language>& info) { return info.param.name; }

}  // namespace journeys
