// `tarnwick help [KEYWORD]`: the families with their commands, or one command's entry.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tw::startup {

// `args` are the words after "help". No word: the families and their commands on `out`, 0.
// A keyword (any case) or a code: its entry on `out`, 0. A family's name: its commands with
// their summaries, 0. Anything else: a message naming the
// command the engine would run for it and the nearest keywords on `err`, 2.
int HelpVerb(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The keywords nearest to `word` (a few edits apart, or sharing its beginning), nearest first.
std::vector<std::string> NearKeywords(const std::string& word, size_t most);

}  // namespace tw::startup
