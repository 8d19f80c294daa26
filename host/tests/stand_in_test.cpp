/*
 * Checks the formatting, tokenising, in-memory file and clipboard helpers through their return
 * values and the bytes they leave behind. Memory files and clipboard text outlive the calls that
 * set them, so those tests clear them before ending.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "baselib.h"
#include "filesystem.h"
#include "platform.h"

TEST(Baselib, SprintfIsBoundedAndTerminated)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The result counts characters stored, 3 of 6, where standard snprintf would return 6.
    EXPECT_EQ(Lb_Sprintf(buffer, 4, "%s", "abcdef"), 3);
    EXPECT_STREQ(buffer, "abc");
    // Index 4 is the first byte past the given size, so the fill must survive.
    EXPECT_EQ(buffer[4], 'x');
}

TEST(Baselib, VaRotatesBuffers)
{
    const char* first = va("%d", 1);
    const char* second = va("%d", 2);
    // Checked only after the second call, which must not overwrite the first result.
    EXPECT_STREQ(first, "1");
    EXPECT_STREQ(second, "2");
    EXPECT_EQ(Lb_Atoi("-42x"), -42);
    EXPECT_EQ(Lb_Atoi(nullptr), 0);
}

TEST(Filesystem, ParsesTokensBracesQuotesAndComments)
{
    const char* text = "name { // comment\n key \"two words\" 12}";
    char token[FS_TOKEN_SIZE];
    std::string got;
    // Each call returns where the next resumes; null ends the loop before its token is appended.
    for (const char* p = FS_ParseFile(text, token, 0); p; p = FS_ParseFile(p, token, 0))
        got += std::string("[") + token + "]";
    EXPECT_EQ(got, "[name][{][key][two words][12][}]");
}

TEST(Filesystem, LongTokenIsCutToTheBuffer)
{
    std::string text(FS_TOKEN_SIZE + 100, 'a');
    // The 16 spare bytes keep an overrun inside the array, where the fill reveals it.
    char token[FS_TOKEN_SIZE + 16];
    std::memset(token, 'z', sizeof token);
    ASSERT_NE(FS_ParseFile(text.c_str(), token, 0), nullptr);
    EXPECT_EQ(std::strlen(token), size_t(FS_TOKEN_SIZE - 1));
    EXPECT_EQ(token[FS_TOKEN_SIZE], 'z');
}

TEST(Filesystem, MemoryFilesLoadAndFree)
{
    FS_SetMemoryFile("a.txt", "hello");
    char* text = FS_LoadFile("a.txt", nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(FS_OpenFileCount(), 1);
    FS_FreeFile(text);
    EXPECT_EQ(FS_OpenFileCount(), 0);
    EXPECT_EQ(FS_LoadFile("missing.txt", nullptr), nullptr);
    EXPECT_EQ(FS_LoadFile("../etc/passwd", nullptr), nullptr);
    FS_ClearMemoryFiles();
    EXPECT_EQ(FS_LoadFile("a.txt", nullptr), nullptr);
}

TEST(Platform, ClipboardKeepsExactlyLengthBytes)
{
    EXPECT_EQ(Plat_GetClipboardData(), nullptr);
    Plat_SetClipboardData("hello world", 5);
    char* text = Plat_GetClipboardData();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    Plat_FreeClipboardData(text);
    // Restores the empty clipboard that the first check needs if the test repeats in one process.
    Plat_SetClipboardData(nullptr, 0);
    EXPECT_EQ(Plat_GetClipboardData(), nullptr);
}
