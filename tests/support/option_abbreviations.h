#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/option_reader.h"

namespace orbiform::testing {

// A long option and the shortest abbreviation of it that resolves: it and every longer one,
// up to the whole name, stand for the option.
struct Abbreviation {
  std::string_view name;
  std::string_view shortest;
};

// Expects each abbreviation to resolve, over the program's own table, to the option whose
// long name it abbreviates, so that an option added later that makes one ambiguous, or
// takes one over, is caught.
inline void expectAbbreviationsResolve(std::span<const KnownOption> known,
                                       std::span<const Abbreviation> abbreviations) {
  for (const Abbreviation& abbreviation : abbreviations) {
    const KnownOption* option = nullptr;
    for (const KnownOption& candidate : known) {
      if (abbreviation.name == candidate.name) {
        option = &candidate;
      }
    }
    ASSERT_NE(option, nullptr) << "no option --" << abbreviation.name;
    ASSERT_TRUE(abbreviation.name.starts_with(abbreviation.shortest));
    for (std::size_t length = abbreviation.shortest.size(); length <= abbreviation.name.size();
         ++length) {
      const std::string written = "--" + std::string(abbreviation.name.substr(0, length)) +
                                  (option->takesValue ? "=1" : "");
      SCOPED_TRACE(written);
      const std::vector<std::string> arguments{written};
      OptionReader reader("program", known, arguments);
      const OptionReader::Item item = reader.next();
      EXPECT_EQ(item.kind, OptionReader::Item::Kind::option) << item.value;
      EXPECT_EQ(item.code, option->code);
    }
  }
}

}  // namespace orbiform::testing
