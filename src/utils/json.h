#pragma once
// The one JSON type of every file and wire format. Member order and the
// integer/real distinction are part of the formats, so this is an ordered
// nlohmann object rather than Qt's key-sorted one.

// The library defines `operator""_json`, which parses into nlohmann::json,
// a type no file of ours uses; g++ instantiated that whole parser again at
// the end of every file, precompiled header or not (about 0.6 s a file).
// The macro deletes the operator and turns its body into a template nobody
// instantiates. The library must come in through this header for that.
#ifndef JSON_USE_GLOBAL_UDLS
#define JSON_USE_GLOBAL_UDLS 0
#endif
#define _json _json(const char*, std::size_t) = delete; \
    template <class> nlohmann::json tessikUnusedJsonLiteral
#include <nlohmann/json.hpp>
#undef _json

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <string>

using Json = nlohmann::ordered_json;

// The JSON type, its member map, parser and serialiser are compiled once, in
// json.cpp, instead of in every file that uses them. Read and write through
// the functions below; a direct `Json::parse` or `.dump()` still links to the
// same code.
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template struct nlohmann::ordered_map<std::string, Json>;
extern template class nlohmann::detail::serializer<Json>;
extern template class nlohmann::detail::lexer<Json, nlohmann::detail::iterator_input_adapter<const char*>>;
extern template class nlohmann::detail::parser<Json, nlohmann::detail::iterator_input_adapter<const char*>>;
extern template class nlohmann::detail::json_sax_dom_parser<Json>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<Json>;

namespace json {

inline std::string toStd(const QString& s) { return s.toStdString(); }
inline QString toQ(const std::string& s) { return QString::fromStdString(s); }

// A string member as QString, or the fallback when missing or not a string.
QString str(const Json& obj, const char* key, const QString& fallback = {});
// The value as QString when it is a JSON string.
std::optional<QString> optStr(const Json& value);
QStringList toStringList(const Json& array);
Json fromStringList(const QStringList& list);

// Compact UTF-8 text ("no indentation, no spaces between tokens").
QByteArray dump(const Json& value);
QString dumpString(const Json& value);
// Indented text, for files a person may read.
QByteArray dumpPretty(const Json& value, int indent = 2);

// Empties a tree, its deepest containers first, leaving `value` an empty
// container or scalar to be dropped: the library's own destructor first
// moves every node of the tree onto a growing list of its own, then frees
// them from there. Past a depth the rest is left to that destructor.
void releaseTree(Json& value);

// Parses text; nullopt on any syntax or encoding error.
std::optional<Json> parse(const QByteArray& utf8);
std::optional<Json> parse(const QString& text);
// Parses text and requires an object at the top level.
std::optional<Json> parseObject(const QByteArray& utf8);
// parseObject into `into`, reusing its memory: a node where the text has one
// of the same kind keeps its string's buffer or its container's items, so
// documents of one shape read into one tree allocate little after the first.
// False where parseObject gives nothing; `into` then holds any valid tree.
bool parseObjectInto(const QByteArray& utf8, Json& into);

}  // namespace json
