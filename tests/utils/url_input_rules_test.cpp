// The address field's rules, each table checked against Node's WHATWG URL
// parser as a second opinion; where the two disagree the row says why.
#include "support/node_oracle.h"
#include "utils/json.h"
#include "utils/url_input_rules.h"

#include <gtest/gtest.h>

namespace url_input_rules_test {

using namespace url_input;

// For every text: whether `new URL(text)` parses with a host, the href of a
// parse (or null), the hostname of "http://" + text (or null), and the text
// without trailing slashes by a regular expression.
Json askNodeAbout(const QStringList& texts) {
    const char* script = R"(
let input = '';
process.stdin.on('data', d => input += d);
process.stdin.on('end', () => {
  const parse = t => { try { return new URL(t); } catch (e) { return null; } };
  const out = JSON.parse(input).map(t => {
    const whole = parse(t);
    const asHost = parse('http://' + t);
    return {
      valid: whole !== null && whole.host !== '',
      href: whole ? whole.href : null,
      hostname: asHost ? asHost.hostname : null,
      stripped: t.replace(/\/+$/, ''),
    };
  });
  process.stdout.write(JSON.stringify(out));
});
)";
    return askNode({QStringLiteral("-e"), QString::fromUtf8(script)}, json::fromStringList(texts));
}

struct Answer {
    bool valid = false;
    std::optional<QString> href;
    std::optional<QString> hostname;
    QString stripped;
};

QList<Answer> answersFor(const QStringList& texts) {
    const Json answers = askNodeAbout(texts);
    QList<Answer> out;
    EXPECT_EQ(answers.size(), size_t(texts.size()));
    for (const Json& a : answers) {
        out << Answer{a.value("valid", false), json::optStr(a["href"]), json::optStr(a["hostname"]),
                      json::str(a, "stripped")};
    }
    out.resize(texts.size());
    return out;
}

// `differs` names why Node answers otherwise; empty where both agree.
struct ValidCase {
    const char* text;
    bool valid;
    const char* differs = "";
};

TEST(UrlInputRules, ValidFullUrls) {
    const ValidCase cases[] = {
        {"", true, "the empty field is no error"},
        {"https://example.com", true},
        {"https://dav.example.com:8443/remote.php/dav/", true},
        {"http://192.168.1.20:5005", true},
        {"http://[::1]:8080/x", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"https://user:secret@host.example/", true},
        {"https://例子.中国/路径", true},
        {"ftp://files.example.com", true},
        {"https://example.com/a?b=c#d", true},
        {"/dav", false},
        {":8080", false},
        {"https://", false},
        {"https://:8080/x", false},
        {"https://host:port", false},
        {"https://host:99999", false},
        {"localhost:8080", false},
        {"mailto:someone@example.com", false},
        {"https://exa mple.com", false},
        {"https:///path", false, "WHATWG skips the empty authority of http(s) and takes \"path\" as the host"},
        {"https://example.com/a b", false, "WHATWG encodes the space; strict parsing refuses it"},
        {"https://example.com/%zz", false, "WHATWG keeps a bad percent sequence; strict parsing refuses it"},
        {" https://example.com", false, "WHATWG trims surrounding spaces; the field never trims what it checks"},
    };
    QStringList texts;
    for (const ValidCase& c : cases) texts << QString::fromUtf8(c.text);
    const QList<Answer> node = answersFor(texts);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const ValidCase& c = cases[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidFullUrl(texts.at(i)), c.valid);
        const bool agrees = *c.differs == '\0';
        EXPECT_EQ(node.at(i).valid == c.valid, agrees) << "Node says " << node.at(i).valid;
    }
}

TEST(UrlInputRules, SplitUrlKeepsTheRestAsWritten) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* rest;
        const char* differs = "";
    };
    const Case cases[] = {
        {"HTTPS://Example.COM/Path/", "https", "Example.COM/Path/"},
        {"http://192.168.1.20:5005", "http", "192.168.1.20:5005"},
        {"  hTTp://dav.local/dav  ", "http", "dav.local/dav"},
        {"https://dav.example.com/a%20b?x=1", "https", "dav.example.com/a%20b?x=1"},
        {"dav.example.com/remote.php", "https", "dav.example.com/remote.php"},
        {"https://", "https", ""},
        {"", "https", ""},
        {"http:/one-slash", "https", "http:/one-slash", "WHATWG reads one slash after http: as two"},
        {"ftp://files.example.com", "https", "ftp://files.example.com", "only http and https come off"},
    };
    QStringList rejoined;
    QStringList originals;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SplitUrl split = splitUrl(QString::fromUtf8(c.text));
        EXPECT_EQ(split, (SplitUrl{QString::fromUtf8(c.scheme), QString::fromUtf8(c.rest)}));
        rejoined << split.scheme + QStringLiteral("://") + split.rest;
        originals << QString::fromUtf8(c.text);
    }
    // Node reads the split and rejoined address as the URL the text was,
    // wherever it can read the text at all.
    const QList<Answer> again = answersFor(rejoined);
    const QList<Answer> before = answersFor(originals);
    for (qsizetype i = 0; i < originals.size(); ++i) {
        if (!before.at(i).href) continue;
        SCOPED_TRACE(originals.at(i).toStdString());
        EXPECT_EQ(again.at(i).href == before.at(i).href, *cases[i].differs == '\0')
            << before.at(i).href->toStdString() << " against " << again.at(i).href.value_or("(none)").toStdString();
    }
}

TEST(UrlInputRules, LocalHostsAreTheFourNamesOfThisMachine) {
    struct Case {
        const char* text;
        bool local;
        const char* differs = "";
    };
    const Case cases[] = {
        {"localhost:3000/api", true},
        {"localhost/", true},
        {"127.0.0.1", true},
        {"LOCALHOST", true},
        {"[::1]:8080/x", true},
        {"localhost.example.com", false},
        {"localhostx", false},
        {"127.0.0.2", false},
        {"192.168.1.20:5005", false},
        {"[fe80::1]", false},
        {"[]", false},
        {"", false},
        {"::1", true, "Node cannot read an IPv6 host without brackets"},
        {"::1:8080", true, "Node cannot read an IPv6 host without brackets"},
        {"[localhost]", true, "Node refuses a name in brackets"},
        {"0x7f.0.0.1", false, "Node reads the hex form as 127.0.0.1"},
        {"127.1", false, "Node reads the short form as 127.0.0.1"},
        {"[0:0:0:0:0:0:0:1]", false, "Node shortens the long form to [::1]"},
    };
    QStringList texts;
    for (const Case& c : cases) texts << QString::fromUtf8(c.text);
    const QList<Answer> node = answersFor(texts);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isLocalhostHost(texts.at(i)), c.local);
        const std::optional<QString>& host = node.at(i).hostname;
        const bool nodeLocal = host && (*host == u"localhost" || *host == u"127.0.0.1" || *host == u"[::1]");
        EXPECT_EQ(nodeLocal == c.local, *c.differs == '\0') << "Node's hostname: " << host.value_or("(none)").toStdString();
    }
}

TEST(UrlInputRules, TrailingSlashesGoHoweverManyThereAre) {
    const QStringList texts{"dav.example.com/dav///", "////", "/", "dav.example.com", "", "a/b/c/", "a//b"};
    const QStringList want{"dav.example.com/dav", "", "", "dav.example.com", "", "a/b/c", "a//b"};
    const QList<Answer> node = answersFor(texts);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts.at(i).toStdString());
        EXPECT_EQ(stripTrailingSlashes(texts.at(i)), want.at(i));
        EXPECT_EQ(node.at(i).stripped, want.at(i));
    }
}

}  // namespace url_input_rules_test
