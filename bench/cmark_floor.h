#pragma once
// The floor of the Markdown benchmarks: cmark-gfm parsing the same text into
// its tree with the extensions named.
#include <QtCore/QByteArray>

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <chrono>
#include <initializer_list>

inline double cmarkGfmParseSeconds(const QByteArray& utf8, int options, std::initializer_list<const char*> extensions) {
    cmark_gfm_core_extensions_ensure_registered();
    const auto t0 = std::chrono::steady_clock::now();
    cmark_parser* parser = cmark_parser_new(options);
    for (const char* name : extensions) cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node* doc = cmark_parser_finish(parser);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(doc);
    cmark_node_free(doc);
    cmark_parser_free(parser);
    return std::chrono::duration<double>(t1 - t0).count();
}
