// A recording host for the widget toolkit: fills every slot of wdg_host_t that the toolkit
// calls (the reserved ones stay null), logs each call with its arguments in order, keeps a
// ledger of live allocations and answers text metrics deterministically.
#ifndef WDG_TESTHOST_H
#define WDG_TESTHOST_H

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "wdg.h"

namespace testhost {

class WdgHost {
public:
    // Text metrics: every character is GLYPH_WIDTH wide and a line LINE_HEIGHT high; a sized
    // font's characters are size * SIZED_CHAR_FACTOR wide and `size` high.
    static constexpr float GLYPH_WIDTH = 8.0f;
    static constexpr float LINE_HEIGHT = 10.0f;
    static constexpr float SIZED_CHAR_FACTOR = 0.8f;
    // Translations are marked with this prefix.
    static constexpr const char* TRANSLATED = "~";

    struct Block {
        int size;
        int tag;
    };

    static WdgHost& get();

    // Forgets every call, file, image and setting; frees nothing the toolkit still holds.
    void reset();

    wdg_host_t table;                       // the host table handed to wdg_startup
    std::vector<std::string> calls;         // "Name(arg,arg,...)" in call order
    std::string console;                    // Con_PrintMessage text, concatenated
    std::string diagnostics;                // Con_PrintDiagnostic text, concatenated
    std::vector<std::string> errors;        // Com_ReportError messages
    std::map<void*, Block> live;            // blocks and string copies not yet freed (copies: tag -1)
    int allocationsLeft = -1;               // >= 0: that many succeed, then every one fails
    // Blocks and string copies counted together from 0, for sweeps that refuse each in turn:
    // the ones numbered refuseFrom up to refuseFrom + refuseCount - 1 are refused (-1: none;
    // a refuseCount of -1: every one from refuseFrom on).
    int allocationsMade = 0;
    int refuseFrom = -1;
    int refuseCount = 1;
    std::set<std::string> missingImages;    // R_LoadImage answers 0xFFFF for these
    std::map<std::string, uint16_t> images; // name -> handle given out
    std::map<std::string, HostCvar> cvars;  // Cvar_Lookup finds these
    std::map<int, std::string> keyNames;    // Key_GetKeyName; others are ""
    std::map<std::string, std::vector<int>> bindings;  // command -> keys, ascending
    bool translate = true;                  // false: Lang_Translate returns the text itself
    // Drawing, image and scissor calls given a negative width or height (a quad whose right or
    // bottom edge lies before its left or top one); no widget may hand the host one.
    std::vector<std::string> negativeRectangles;

    // The recorded calls whose names start with one of the prefixes.
    std::vector<std::string> callsOf(std::initializer_list<const char*> prefixes) const;
    int liveBlocks() const { return static_cast<int>(live.size()); }
    std::string translated(const std::string& text) const { return translate ? TRANSLATED + text : text; }

    // Storage for texts handed to the toolkit that must outlive the call.
    std::deque<std::string> strings;
    const char* keep(std::string text);

private:
    WdgHost();
};

// Starts the toolkit against the recording host at a given screen size, and checks when the
// test ends that the toolkit has freed everything it allocated.
class WdgFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Restarts the toolkit at another screen size.
    bool start(int width, int height);

    WdgHost& host = WdgHost::get();
    int width = 800;
    int height = 600;
};

class WdgFixture1024 : public WdgFixture {
protected:
    void SetUp() override;
};

}  // namespace testhost

#endif
