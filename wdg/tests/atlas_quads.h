// Reading the recording host's atlas quads back: which atlas picture a recorded
// R_DrawImageQuad drew, and where on the screen, for the tests that check painting.
#ifndef WDG_TESTS_ATLAS_QUADS_H
#define WDG_TESTS_ATLAS_QUADS_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace wdgtest {

// The atlas pictures as drawn: left, top, right, bottom in atlas pixels (the atlas is 128 x 64).
inline constexpr int ATLAS_PICTURES[20][4] = {
    {32, 0, 48, 16},   {32, 16, 48, 32}, {48, 0, 64, 16},  {0, 16, 16, 32},  {16, 16, 32, 32},
    {16, 32, 32, 48},  {0, 32, 16, 48},  {64, 0, 80, 16},  {64, 32, 80, 48}, {64, 16, 80, 32},
    {0, 48, 16, 64},   {32, 48, 48, 64}, {16, 48, 32, 64}, {48, 16, 64, 32}, {48, 48, 64, 64},
    {32, 35, 48, 41},  {51, 32, 57, 48}, {99, 0, 110, 32}, {64, 49, 128, 62}, {112, 0, 128, 16},
};

// A recorded R_DrawImageQuad: its texture and screen corners (four s,t and four x,y pairs).
struct ImageQuad {
    float st[8];
    float xy[8];
};

// Reads a recorded call as an image quad; false for any other call.
inline bool readImageQuad(const std::string& call, ImageQuad& quad)
{
    float* st = quad.st;
    float* xy = quad.xy;
    unsigned unused, image;
    return std::sscanf(call.c_str(), "R_DrawImageQuad(st=%f,%f,%f,%f,%f,%f,%f,%f;xy=%f,%f,%f,%f,%f,%f,%f,%f;%u,%u)",
                       &st[0], &st[1], &st[2], &st[3], &st[4], &st[5], &st[6], &st[7], &xy[0], &xy[1], &xy[2],
                       &xy[3], &xy[4], &xy[5], &xy[6], &xy[7], &unused, &image) == 18;
}

// Whether the quad's texture corners are those of the atlas rectangle (left, top, right, bottom).
inline bool showsPicture(const ImageQuad& quad, const int (&rect)[4])
{
    return std::lround(quad.st[0] * 128) == rect[0] && std::lround(quad.st[1] * 64) == rect[1] &&
           std::lround(quad.st[4] * 128) == rect[2] && std::lround(quad.st[5] * 64) == rect[3];
}

// The quad as "picture:left,top,right,bottom", the picture being its index in ATLAS_PICTURES
// (-1 for a frame piece or any other part of the atlas).
inline std::string pictureText(const ImageQuad& quad)
{
    int picture = -1;
    for (int i = 0; i < 20; ++i)
        if (showsPicture(quad, ATLAS_PICTURES[i]))
            picture = i;
    char text[80];
    std::snprintf(text, sizeof text, "%d:%g,%g,%g,%g", picture, quad.xy[0], quad.xy[1], quad.xy[4], quad.xy[5]);
    return text;
}

// The recorded atlas quads as "picture:left,top,right,bottom", and colours as they are set
// ("SetColor(...)"); other calls are left out.
inline std::vector<std::string> pictures(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    ImageQuad quad;
    for (const std::string& call : calls) {
        if (readImageQuad(call, quad))
            out.push_back(pictureText(quad));
        else if (call.rfind("R_SetColor", 0) == 0)
            out.push_back(call.substr(2));
    }
    return out;
}

// The recorded drawing calls with atlas quads as "picture:left,top,right,bottom", without the
// "R_" prefix and without font styles; calls to other subsystems are left out.
inline std::vector<std::string> drawing(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    ImageQuad quad;
    for (const std::string& call : calls) {
        if (readImageQuad(call, quad))
            out.push_back(pictureText(quad));
        else if (call.rfind("R_", 0) == 0 && call.rfind("R_SetFontStyle", 0) != 0)
            out.push_back(call.substr(2));
    }
    return out;
}

}  // namespace wdgtest

#endif
