/*
 * Runs the command-line splitter and the process-id parser over tables of inputs; no files or
 * processes are involved. Split turns the splitter's output, pointers into a buffer that it cuts
 * in place, into owned strings, so the table test can compare word lists by value. The in-place
 * test calls the splitter on its own buffer instead, because it has to see where words start and
 * which bytes change.
 */
#include "updater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> words;
};

// Takes the text by value because the splitter writes into it. Only null slots are skipped, so an
// empty word still counts towards the returned total.
std::vector<std::string> Split(std::string text) {
  char* words[kCommandWordCount] = {nullptr, nullptr, nullptr, nullptr};
  const int count = SplitCommandLine(&text[0], words);
  std::vector<std::string> result;
  for (int i = 0; i < kCommandWordCount; ++i) {
    if (words[i] != nullptr) result.emplace_back(words[i]);
  }
  EXPECT_EQ(static_cast<int>(result.size()), count);
  return result;
}

TEST(SplitCommandLine, CutsWordsAsTheInstallerReadsThem) {
  const SplitCase cases[] = {
      {"quoted words with spaces, then a number",
       "\"C:\\game\\update dir\" \"C:\\Program Files\\game\" \"Update installed, enjoy\" 1234",
       {"C:\\game\\update dir", "C:\\Program Files\\game", "Update installed, enjoy", "1234"}},
      {"tabs and runs of spaces", "  a\t\tb   \t c\td  ", {"a", "b", "c", "d"}},
      {"byte 0x80 cuts an unquoted word", "ab\x80" "cd e\xff" "f", {"ab", "cd", "e", "f"}},
      {"byte 0x80 inside quotes is kept", "\"a\x80 b\" c", {"a\x80 b", "c"}},
      {"text right after a closing quote starts a word", "\"a b\"c d", {"a b", "c", "d"}},
      {"a quote inside an unquoted word is ordinary", "ab\"c d", {"ab\"c", "d"}},
      {"two quotes make an empty word", "\"\" x y z", {"", "x", "y", "z"}},
      {"a fifth word is ignored", "a b c d e", {"a", "b", "c", "d"}},
      {"an open quote runs to the end", "a \"b c", {"a", "b c"}},
      {"an empty last word after a quote counts", "a \"", {"a", ""}},
      {"empty text", "", {}},
      {"separators only", " \t \x81 ", {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split(c.text), c.words);
  }
}

TEST(SplitCommandLine, EndsEachWordInPlaceAndLeavesTheRestAlone) {
  std::string text = "one \"two\" three four five";
  char* words[kCommandWordCount] = {nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(SplitCommandLine(&text[0], words), 4);
  EXPECT_EQ(words[0], &text[0]);
  // The opening quote is at index 4, so the word starts at 5 and its closing quote is at 8.
  EXPECT_EQ(words[1], &text[5]);
  EXPECT_EQ(text[8], '\0');            // the closing quote
  EXPECT_EQ(std::string(&text[21]), "five");  // after the fourth word's NUL, untouched
}

TEST(ParseProcessId, ReadsDecimalIdsWithoutOverflow) {
  // 4294967295 is the largest 32-bit value and still parses; one more gives 0 instead of wrapping.
  const struct {
    const char* word;
    DWORD pid;
  } cases[] = {
      {"1234", 1234}, {"  77", 77}, {"+9", 9}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-5", 0},
      {"4294967295", 4294967295u}, {"4294967296", 0}, {"99999999999999999999999999", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseProcessId(c.word), c.pid) << c.word;
  }
}

}  // namespace
