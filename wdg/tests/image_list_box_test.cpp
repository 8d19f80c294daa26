// Image list box: images hung on rows by key text or index, their records in the host's
// ledger, the image and its frame or outline in the row painting, and the images' widths in
// the layout and the horizontal bar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cImageListBox.h"
#include "cScrollBar.h"
#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;

namespace {

// The tests hang images on list rows and follow them from setItemImage() to the record in the
// row's data field, then into row painting and the content width. The fake host serves twice: its
// ledger of live blocks shows when records are made and freed, and its call log shows what
// painting does. A changed image or padding reaches the content width only at the next layout,
// which the tests trigger through fitScrollBars() or removeItem().
class ImageListBox : public testhost::WdgFixture {
protected:
    cImageListBox* make(float rowHeight, int flags, int x, int y, int w, int h)
    {
        IImageListBox* list = g_viewport->createImageListBox(rowHeight, flags, x, y, w, h);
        EXPECT_NE(list, nullptr);
        list->getWidget()->setParent(g_viewport->getWidget());
        return dynamic_cast<cImageListBox*>(list);
    }
    // Text is measured and drawn only with a font set. In these tests the fake host measures 8
    // pixels per character, which the width sums below rely on.
    static Font font()
    {
        Font f;
        f.handle = 7;
        return f;
    }
    // The record hangs on the row's data pointer, and null there means no image. The row itself
    // must exist, since the item is dereferenced unchecked.
    static ListItemImage* image(cImageListBox* list, int index)
    {
        return static_cast<ListItemImage*>(list->getItem(index)->data);
    }
    // The host's blocks of the row-record tag.
    int recordBlocks()
    {
        int n = 0;
        // Counting in the host's ledger and not through the list also finds records that no row
        // points to any more. Other widget blocks share the tag, so the size has to match as well.
        for (auto& [block, info] : host.live)
            if (info.tag == TAG_WIDGET && info.size == static_cast<int>(sizeof(ListItemImage)))
                ++n;
        return n;
    }
    template <class Draw>
    std::vector<std::string> recorded(Draw draw)
    {
        host.calls.clear();
        draw();
        return host.callsOf({"R_"});
    }
    // Whether want appears in calls as one unbroken run.
    static bool containsRun(const std::vector<std::string>& calls, const std::vector<std::string>& want)
    {
        // The size is added on the left because calls.size() - want.size() would wrap around when
        // want is longer. An empty want counts as found.
        for (size_t i = 0; i + want.size() <= calls.size(); ++i)
            if (std::equal(want.begin(), want.end(), calls.begin() + static_cast<long>(i)))
                return true;
        return false;
    }
};

TEST_F(ImageListBox, DefaultsAndTheListPart)
{
    cImageListBox* list = make(20.0f, 0, 0, 0, 200, 100);
    IImageListBox* image = list;
    EXPECT_EQ(image->getImageBorderStyle(), 0);
    EXPECT_EQ(image->getImageOffset(), 8);
    Color border = image->getImageBorderColor();
    // The sum 1020 stands for four channels of 255, an opaque white border.
    EXPECT_EQ(border.r + border.g + border.b + border.a, 4 * 255);
    EXPECT_EQ(image->getImageBorderSchemeColor(), SC_BORDER);
    EXPECT_EQ(image->getListBox(), static_cast<IListBox*>(list));
    EXPECT_EQ(image->getPanel(), static_cast<IPanel*>(list));
    EXPECT_EQ(image->getWidget(), list->getListBox()->getWidget());
    // The list box's defaults hold.
    EXPECT_EQ(list->getHorizontalAlignment(), 2);
    EXPECT_EQ(list->getPadding(), 8);
    // Style and offset are stored as given, without a range test; the negative offset comes back
    // unchanged.
    image->setImageBorderStyle(7);
    image->setImageOffset(-3);
    image->setImageBorderSchemeColor(SC_HOVER);
    EXPECT_EQ(image->getImageBorderStyle(), 7);
    EXPECT_EQ(image->getImageOffset(), -3);
    EXPECT_EQ(image->getImageBorderSchemeColor(), SC_HOVER);
}

TEST_F(ImageListBox, AllFourFormsFindTheRowAndAnUnknownRowIsLeftAlone)
{
    cImageListBox* list = make(20.0f, 0, 0, 0, 200, 100);
    for (const char* row : {"a", "b", "c", "d"})
        list->addItem(row);
    host.calls.clear();
    // The cast selects the overload that takes a ready handle, while a string selects the one that
    // loads by name. Each is used once with a key text and once with an index.
    list->setItemImage("a", static_cast<unsigned short>(5), 32, 16);
    list->setItemImage("b", "icons/b", 10, 11);
    list->setItemImage(2, static_cast<unsigned short>(6), 12, 13);
    list->setItemImage(3, "icons/d", 14, 15);
    // Only the two name forms reach the loader; a handle is stored as it is.
    EXPECT_THAT(host.callsOf({"R_LoadImage"}), ElementsAre("R_LoadImage(\"icons/b\",0)", "R_LoadImage(\"icons/d\",0)"));
    // Each entry is handle, width and height; for the named images the handle is the one that the
    // fake host gave out.
    const int want[4][3] = {{5, 32, 16}, {host.images["icons/b"], 10, 11}, {6, 12, 13}, {host.images["icons/d"], 14, 15}};
    for (int i = 0; i < 4; ++i) {
        ListItemImage* record = image(list, i);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->image.handle, want[i][0]) << i;
        EXPECT_EQ(record->image.blendMode, RE_BLENDMODE_DEFAULT) << i;
        EXPECT_EQ(record->width, want[i][1]) << i;
        EXPECT_EQ(record->height, want[i][2]) << i;
    }
    EXPECT_EQ(recordBlocks(), 4);

    // No such row: nothing is loaded, made or changed, and no message.
    host.calls.clear();
    // The key is the text passed to addItem, so "~a" does not find row "a". 4 is one past the last
    // row. The row is looked up before the image is loaded, otherwise the log would show a load.
    list->setItemImage("~a", "icons/x", 1, 1);
    list->setItemImage(nullptr, static_cast<unsigned short>(9), 1, 1);
    list->setItemImage(4, static_cast<unsigned short>(9), 1, 1);
    list->setItemImage(-1, "icons/x", 1, 1);
    list->removeItemImage(4);
    list->removeItemImage("zz");
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(recordBlocks(), 4);
}

TEST_F(ImageListBox, ALaterImageOverwritesTheRecordAndRemovalFreesIt)
{
    cImageListBox* list = make(20.0f, 0, 0, 0, 200, 100);
    list->addItem("a");
    list->addItem("b");
    list->setItemImage("a", static_cast<unsigned short>(5), 32, 32);
    ListItemImage* first = image(list, 0);
    list->setItemImage(0, static_cast<unsigned short>(8), 4, 6);
    // The record is rewritten in place, so its address stays the same and no second block appears.
    EXPECT_EQ(image(list, 0), first);
    EXPECT_EQ(first->image.handle, 8);
    EXPECT_EQ(first->width, 4);
    EXPECT_EQ(first->height, 6);
    EXPECT_EQ(recordBlocks(), 1);

    host.calls.clear();
    list->removeItemImage("b");  // no image: nothing happens
    EXPECT_TRUE(host.calls.empty());
    list->removeItemImage("a");
    // The row's pointer is cleared along with the free. Without that, the second removal below
    // would free the block again.
    EXPECT_EQ(list->getItem(0)->data, nullptr);
    EXPECT_EQ(recordBlocks(), 0);
    list->removeItemImage(0);
    EXPECT_EQ(recordBlocks(), 0);
}

TEST_F(ImageListBox, RecordsGoWithTheirRowsTheClearAndTheList)
{
    cImageListBox* list = make(20.0f, WDG_SB_BOTH, 0, 0, 200, 100);
    for (const char* row : {"a", "b", "c"})
        list->addItem(row);
    for (int i = 0; i < 3; ++i)
        list->setItemImage(i, static_cast<unsigned short>(i), 8, 8);
    // The records have three ways to go: with their row, with clear() and with the list. Each is
    // checked in the ledger, because the rows are no longer there to ask.
    list->removeItem("b");
    EXPECT_EQ(recordBlocks(), 2);
    list->clear();
    EXPECT_EQ(recordBlocks(), 0);
    list->addItem("d");
    list->setItemImage("d", "icons/d", 8, 8);
    int before = host.liveBlocks();
    EXPECT_EQ(recordBlocks(), 1);
    g_viewport->destroyPanel(list);
    EXPECT_EQ(recordBlocks(), 0);
    EXPECT_LT(host.liveBlocks(), before);
}

TEST_F(ImageListBox, ARecordThatCannotBeMadeLeavesTheRowWithoutAnImage)
{
    cImageListBox* list = make(20.0f, 0, 0, 0, 200, 100);
    list->addItem("a");
    // The record is refused, so the row's data stays null. Painting must accept that and still go
    // through the row.
    host.allocationsLeft = 0;
    list->setItemImage("a", static_cast<unsigned short>(5), 32, 32);
    host.allocationsLeft = -1;
    EXPECT_EQ(list->getItem(0)->data, nullptr);
    list->setFont(font());
    recorded([&] { list->paintForeground(); });
    // The opening bracket in the pattern keeps R_DrawImageQuad calls from matching.
    EXPECT_TRUE(host.callsOf({"R_DrawImage("}).empty());
}

TEST_F(ImageListBox, TheImageIsCentredInItsRowBeforeTheUnmovedText)
{
    cImageListBox* list = make(40.0f, 0, 10, 20, 200, 100);
    list->setFont(font());
    list->addItem("a");
    list->addItem("b");
    list->setItemImage("a", static_cast<unsigned short>(5), 32, 32);
    list->setItemImage("b", static_cast<unsigned short>(6), 20, 10);

    std::vector<std::string> plain;
    {
        // The same rows in a plain list box lay out their text the same way.
        IListBox* other = g_viewport->createListBox(40.0f, 0, 10, 20, 200, 100);
        other->getWidget()->setParent(g_viewport->getWidget());
        other->getPanel()->setFont(font());
        other->addItem("a");
        other->addItem("b");
        // Both lists get the same alignment; otherwise their different content widths could move
        // the text and make the comparison meaningless.
        dynamic_cast<cListBox*>(other)->setHorizontalAlignment(0);
        list->setHorizontalAlignment(0);
        for (const std::string& call : recorded([&] { dynamic_cast<cListBox*>(other)->paintForeground(); }))
            if (call.rfind("R_DrawStringInBox", 0) == 0)
                plain.push_back(call);
        g_viewport->destroyPanel(other->getPanel());
    }
    auto calls = recorded([&] { list->paintForeground(); });
    std::vector<std::string> texts;
    for (const std::string& call : calls)
        if (call.rfind("R_DrawStringInBox", 0) == 0)
            texts.push_back(call);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(texts.size(), 2u);
    // Only the box width differs: the content width now counts the images.
    EXPECT_EQ(texts[0].substr(0, texts[0].find(",", texts[0].find(",") + 1)),
              plain[0].substr(0, plain[0].find(",", plain[0].find(",") + 1)));
    // x is the list's 10 plus the offset 8. y is the row's top plus half the spare height: 20 +
    // (40 - 32) / 2 = 24, and for the second row 60 + (40 - 10) / 2 = 75.
    EXPECT_TRUE(containsRun(calls, {"R_SetColorCode(55,1)", "R_DrawImage(18,24,32,32,0,0,5)"}));
    EXPECT_TRUE(containsRun(calls, {"R_SetColorCode(55,1)", "R_DrawImage(18,75,20,10,0,0,6)"}));
    // Each image comes before its row's text.
    auto at = [&](const std::string& s) { return std::find(calls.begin(), calls.end(), s) - calls.begin(); };
    EXPECT_LT(at("R_DrawImage(18,24,32,32,0,0,5)"), at(texts[0]));
    EXPECT_LT(at(texts[0]), at("R_DrawImage(18,75,20,10,0,0,6)"));
}

TEST_F(ImageListBox, NoFontStillDrawsTheImageAndAMissingImageNothing)
{
    cImageListBox* list = make(40.0f, 0, 0, 0, 200, 100);
    host.missingImages.insert("icons/gone");
    list->addItem("a");
    list->addItem("b");
    list->setItemImage("a", static_cast<unsigned short>(5), 32, 32);
    list->setItemImage("b", "icons/gone", 32, 32);
    // The row's alpha tints the image.
    auto calls = recorded([&] {
        list->paintItem(list->getItem(0), 0, 0, 0.5f);
        list->paintItem(list->getItem(1), 0, 40, 0.5f);
    });
    // The list matches exactly, so the missing image causes neither a draw nor a colour change,
    // and without a font no text call appears. The height 32 in a row of 40 puts the image at y =
    // 4.
    EXPECT_THAT(calls, ElementsAre("R_SetColorCode(55,0.5)", "R_DrawImage(8,4,32,32,0,0,5)"));
}

TEST_F(ImageListBox, TheBorderFollowsSelectionAndHoverFade)
{
    cImageListBox* list = make(40.0f, 0, 0, 0, 200, 100);
    list->setImageBorderColor(Color(200, 100, 50, 255));
    // Without scheme colours, the colours set here are the ones that count, which makes the blend
    // predictable.
    list->setImageBorderSchemeColor(SC_NONE);
    list->setHoverSchemeColor(SC_NONE);
    list->setHoverColor(Color(0, 0, 250, 255));
    list->addItem("a");
    list->addItem("b");
    list->setItemImage(0, static_cast<unsigned short>(5), 32, 32);
    list->setItemImage(1, static_cast<unsigned short>(6), 32, 21);
    list->setSelectedIndex(0);
    list->getItem(0)->fade = 0.5f;  // the selected row's border ignores its fade
    list->getItem(1)->fade = 0.5f;

    // The expected calls are recorded from the drawing helpers themselves, so the test fixes which
    // helper, colour and rectangle are used, not how a frame is made up. They are taken first
    // because each recording empties the log.
    auto expected = [&](auto draw) { return recorded(draw); };
    // The selected row uses the plain border colour at full strength. Its image spans x 8 to 8 +
    // 32 = 40 and y 4 to 4 + 32 = 36.
    std::vector<std::string> frame0 = expected([] {
        setDrawColor(Color(200, 100, 50, 255), 1.0f);
        drawFrame(8, 4, 40, 36);
    });
    // imageY = 40 + 9.5: top 49, bottom truncate(70.5) = 70.
    std::vector<std::string> frame1 = expected([] {
        setDrawColorLerp(Color(0, 0, 250, 255), Color(200, 100, 50, 255), 0.5f, 1.0f);
        drawFrame(8, 49, 40, 70);
    });
    std::vector<std::string> outline1 = expected([] {
        setDrawColorLerp(Color(0, 0, 250, 255), Color(200, 100, 50, 255), 0.5f, 1.0f);
        drawOutline(8, 49, 40, 70);
    });

    // The rows as the list paints them at (0, 0) and (0, 40).
    auto rows = [&] {
        list->paintItem(list->getItem(0), 0, 0, 1.0f);
        list->paintItem(list->getItem(1), 0, 40, 1.0f);
    };
    auto calls = recorded(rows);
    // This reads the log that recorded() left behind from the rows just painted.
    EXPECT_TRUE(host.callsOf({"R_DrawImageQuad", "R_DrawFill"}).empty()) << "style 0 draws no border";

    list->setImageBorderStyle(1);
    calls = recorded(rows);
    EXPECT_TRUE(containsRun(calls, frame0));
    EXPECT_TRUE(containsRun(calls, frame1));

    list->setImageBorderStyle(2);
    calls = recorded(rows);
    EXPECT_TRUE(containsRun(calls, outline1));
    // Halfway between (0, 0, 250) and (200, 100, 50) is (100, 50, 150), and divided by 255 that
    // gives these three numbers.
    EXPECT_EQ(outline1[0], "R_SetColor(0.392157,0.196078,0.588235,1)");
    EXPECT_TRUE(host.callsOf({"R_DrawImageQuad"}).empty());
}

TEST_F(ImageListBox, ImageWidthsCountInTheLayoutAndTheHorizontalBar)
{
    // "~abcdefghij" is 88 pixels wide; with padding 8 the row needs 88 + 8 + w + 16 pixels.
    struct Case {
        int imageWidth;
        bool bar;
    };
    // A width of 88 needs 88 + 8 + 88 + 16 = 200, exactly the list's width, so no bar shows. One
    // pixel more needs 201 and shows it.
    for (Case c : {Case{88, false}, Case{89, true}}) {
        cImageListBox* list = make(20.0f, WDG_SB_BOTH, 0, 0, 200, 100);
        list->setFont(font());
        list->addItem("abcdefghij");
        list->addItem("b");
        list->fitScrollBars(true, false);
        EXPECT_FALSE(list->getHorizontalScrollBar()->getWidget()->isVisible());
        EXPECT_EQ(list->getContentWidth(), 88);
        list->setItemImage("abcdefghij", static_cast<unsigned short>(4), c.imageWidth, 8);
        EXPECT_EQ(list->getContentWidth(), 88) << "the layout waits for its next run";
        list->fitScrollBars(true, false);
        EXPECT_EQ(list->getHorizontalScrollBar()->getWidget()->isVisible(), c.bar) << c.imageWidth;
        EXPECT_EQ(list->getContentWidth(), 96 + c.imageWidth);
        cScrollBar* bar = dynamic_cast<cScrollBar*>(list->getHorizontalScrollBar());
        int need = 96 + c.imageWidth + 16;
        if (c.bar)
            EXPECT_FLOAT_EQ(bar->getStep(), 16.0f / static_cast<float>(need - 200));
        else
            EXPECT_FLOAT_EQ(bar->getStep(), 0.0f);
        g_viewport->destroyPanel(list);
    }
}

TEST_F(ImageListBox, TheWidestImageRowFollowsImagesPaddingAndRows)
{
    cImageListBox* list = make(20.0f, 0, 0, 0, 200, 100);
    list->setFont(font());
    // The names repeat every ten rows, so the test addresses rows by index. A name like "r3"
    // measures 24 pixels as "~r3", three characters of 8.
    for (int i = 0; i < 30; ++i)
        list->addItem(("r" + std::to_string(i % 10)).c_str());  // 24 pixels each
    // There is no row "none", so nothing is removed and only the layout runs.
    auto widest = [&] {
        list->removeItem("none");  // lays the list out again
        return list->getContentWidth();
    };
    EXPECT_EQ(widest(), 24);
    list->setItemImage(3, static_cast<unsigned short>(4), 100, 8);
    list->setItemImage(5, static_cast<unsigned short>(4), 100, 8);
    EXPECT_EQ(widest(), 24 + 8 + 100);
    list->setItemImage(3, static_cast<unsigned short>(4), 50, 8);
    EXPECT_EQ(widest(), 24 + 8 + 100) << "row 5 is still as wide";
    // With row 5 out, the widest is row 3 with its replaced 50. The maximum has to be found afresh
    // from the rows; one that only grows would stay at 132.
    list->removeItemImage(5);
    EXPECT_EQ(widest(), 24 + 8 + 50) << "a narrower image replaced, the other removed";
    list->setPadding(20);
    EXPECT_EQ(widest(), 24 + 20 + 50) << "the padding counts in rows with an image";
    list->setItemImage(7, static_cast<unsigned short>(4), 60, 8);
    list->setPadding(8);
    EXPECT_EQ(widest(), 24 + 8 + 60);
    // Removing row 7 takes its image along, and row 3 decides again with 82. Its own record must
    // be unaffected by the rows moving up.
    list->removeItem(7);
    EXPECT_EQ(widest(), 24 + 8 + 50);
    list->clear();
    list->addItem("abc");
    // Four characters with the leading "~" make 32; no width of the cleared images is left over.
    EXPECT_EQ(widest(), 32);
}

TEST_F(ImageListBox, AMissingImageStillCountsItsWidth)
{
    host.missingImages.insert("icons/gone");
    cImageListBox* list = make(20.0f, WDG_SB_HORIZONTAL, 0, 0, 200, 100);
    list->setFont(font());
    list->addItem("ab");  // 24 pixels
    list->setItemImage(0, "icons/gone", 170, 8);
    list->fitScrollBars(true, true);
    EXPECT_EQ(image(list, 0)->image.handle, Texture::NONE);
    // The record keeps the size it was given although the handle is NONE. 202 plus 16 is 218, more
    // than 200, so the bar shows for an image that is never drawn.
    EXPECT_EQ(list->getContentWidth(), 24 + 8 + 170);
    EXPECT_TRUE(list->getHorizontalScrollBar()->getWidget()->isVisible());
}

TEST_F(ImageListBox, NoImageNameIsNoImage)
{
    cImageListBox* list = make(20.0f, 0, 0, 0, 200, 100);
    list->addItem("ab");
    host.calls.clear();
    // The cast is needed to choose the overload by name. A null name still makes a record, whose
    // handle is NONE, but the loader is not asked.
    list->setItemImage(0, static_cast<const char*>(nullptr), 16, 16);
    list->setItemImage("ab", static_cast<const char*>(nullptr), 16, 16);
    EXPECT_TRUE(host.callsOf({"R_LoadImage"}).empty());
    EXPECT_EQ(image(list, 0)->image.handle, Texture::NONE);
}

}  // namespace
