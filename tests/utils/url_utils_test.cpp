#include "utils/url_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlUtils, SanitizeFullwidthUrl) {
    struct Case {
        QString in;
        QString out;
        bool changed;
    };
    const Case cases[] = {
        {"https：／／dav．jianguoyun．com／dav／", "https://dav.jianguoyun.com/dav/", true},
        {"https://dav.example.com/dav/", "https://dav.example.com/dav/", false},
        {"http://h/p？a＝1＆b＝2＃top", "http://h/p?a=1&b=2#top", true},
        {"http://user＠host/%20％41", "http://user@host/%20%41", true},
        {"https://例子.cn/笔记", "https://例子.cn/笔记", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const SanitizedUrl r = sanitizeFullwidthUrl(c.in);
        EXPECT_EQ(r.text, c.out);
        EXPECT_EQ(r.changed, c.changed);
    }
}

}  // namespace
