// Frames sent from the kept paint pass: the host must see exactly the calls a fresh paint
// makes, frame after frame, whatever changes between them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cViewport.h"
#include "cWidget.h"
#include "filesystem.h"
#include "host.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::IsEmpty;

namespace {

// The widgets a scenario changes.
struct Scene {
    IPanel* panel;
    ILabel* label;
    IButton* button;
    IListBox* list;
    ICheckBox* check;
    IProgressBar* progress;
    ITextBox* box;
    ITextInput* input;
    IGrid* grid;
    ITabbedPageControl* tabs;
};

// The host's answer to box measuring, when a scenario changes it: the recording host's, with
// this height instead.
float g_boxHeight = -1.0f;
// Holds the recording host's own function while measureInBox stands in its place. run() must read
// it after start() and before the swap, because if it ever held measureInBox itself, the call
// below would recurse without end.
void (*g_recordingMeasure)(const char*, int, float, uint32_t, float*, float*);
void measureInBox(const char* text, int a, float boxWidth, uint32_t font, float* w, float* h)
{
    // The recording function runs first, so its width stays in force and only the height is
    // replaced afterwards.
    g_recordingMeasure(text, a, boxWidth, font, w, h);
    // A negative height means the host's answer stands. Zero is a real height and does replace it,
    // and a caller may pass a null h.
    if (h && g_boxHeight >= 0.0f)
        *h = g_boxHeight;
}

// Works by comparing two recordings of the same scenario. run() starts a new viewport, builds the
// scene and stores the host calls of each frame, while both() does so with keeping off and then on
// and compares the two frame by frame. Tests then ask changes() whether a frame differs from the
// one before it.
class PaintCache : public testhost::WdgFixture {
protected:
    // Both runs compare calls one by one, so the scene must come out identical each time, with the
    // same creation order, sizes and texts.
    Scene build()
    {
        Font font;
        font.handle = 7;
        Scene s;
        s.panel = g_viewport->createPanel(WDG_PANEL_FRAME | WDG_PANEL_CAPTION, 20, 20, 300, 250);
        s.panel->getWidget()->setParent(g_viewport->getWidget());
        s.panel->setCaption("Options");
        s.panel->setFont(font);
        s.label = g_viewport->createLabel(10, 10, 120, 20);
        s.label->getWidget()->setParent(s.panel->getWidget());
        s.label->setText("Volume");
        s.label->getPanel()->setFont(font);
        s.button = g_viewport->createButton(140, 10, 100, 20);
        s.button->getWidget()->setParent(s.panel->getWidget());
        s.button->getLabel()->setText("Apply");
        s.button->getPanel()->setFont(font);
        s.list = g_viewport->createListBox(20.0f, WDG_SB_VERTICAL, 10, 40, 200, 100);
        s.list->getWidget()->setParent(s.panel->getWidget());
        s.list->getPanel()->setFont(font);
        for (const char* row : {"one", "two", "three", "four", "five", "six", "seven"})
            s.list->addItem(row);

        // A second window of the other kinds, behind the first.
        IPanel* other = g_viewport->createPanel(WDG_PANEL_OUTLINE, 340, 20, 420, 500);
        other->getWidget()->setParent(g_viewport->getWidget());
        // Each widget of the second window gets the same parent and font, so that texts which need
        // a font are drawn and take part in the comparison.
        auto place = [&](IPanel* p) {
            p->getWidget()->setParent(other->getWidget());
            p->setFont(font);
        };
        s.check = g_viewport->createCheckBox(10, 10, 120, 20);
        place(s.check->getPanel());
        s.check->getLabel()->setText("Subtitles");
        s.progress = g_viewport->createProgressBar(0, 10, 40, 200, 16);
        place(s.progress->getPanel());
        s.progress->setValue(40);
        s.box = g_viewport->createTextBox(WDG_SB_VERTICAL, 10, 70, 200, 60);
        place(s.box->getPanel());
        s.box->setText("A longer text that the box lays out over several lines of its width.");
        s.input = g_viewport->createTextInput(10, 140, 200, 20);
        place(s.input->getPanel());
        s.input->setText("name");
        // Its caret blinks on every frame while it is shown.
        s.input->getWidget()->setVisible(false);
        s.grid = g_viewport->createGrid(WDG_SB_VERTICAL, 10, 170, 200, 130);
        place(s.grid->getPanel());
        // Fills three rows of three: i = 5 becomes row 1, column 2. The text set next replaces the
        // cell made at i = 4.
        for (int i = 0; i < 9; ++i)
            s.grid->addItem("cell", i / 3, i % 3);
        s.grid->setItemText(1, 1, "mid");
        s.tabs = g_viewport->createTabbedPageControl(10, 320, 300, 150);
        place(s.tabs->getPanel());
        // Two pages are needed so that a scenario can switch to index 1.
        for (const char* name : {"Video", "Audio"}) {
            IPanel* page = g_viewport->createPanel(WDG_PANEL_FRAME, 0, 0, 300, 120);
            page->setCaption(name);
            page->getWidget()->setParent(s.tabs->getWidget());
            s.tabs->getPageControl()->addPage(page);
        }
        return s;
    }

    struct Run {
        std::vector<std::vector<std::string>> frames;  // the host calls of each frame
        // The paint cache's own count of frames sent from the kept pass, read after the last
        // frame.
        int replayed;
    };
    // Builds the scene and runs `frames` frames of 0.1 s, `change` before each one.
    Run run(bool caching, int frames, const std::function<void(Scene&, int)>& change)
    {
        // The switch is static and outlives the test, so the old state is put back before
        // returning.
        bool was = cWidget::cachingEnabled();
        // Set before the scene is built, so that building and painting happen wholly in one mode.
        cWidget::setCachingEnabled(caching);
        start(width, height);
        g_recordingMeasure = g_host.R_MeasureStringInBox;
        g_host.R_MeasureStringInBox = measureInBox;
        // A scenario may have changed the height in the previous run. Without this reset, the kept
        // run would start from a different host answer than the fresh one did.
        g_boxHeight = -1.0f;
        Scene scene = build();
        Run out;
        for (int i = 0; i < frames; ++i) {
            // The change comes before the clearing, so calls that a setter makes by itself are not
            // counted as part of the frame.
            change(scene, i);
            host.calls.clear();
            // Time depends on the frame number alone, so fades advance equally in both runs.
            g_viewport->runFrame(0.1f * static_cast<float>(i), 0.1f);
            out.frames.push_back(host.calls);
        }
        out.replayed = g_viewport->paintCache().replayedFrames();
        cWidget::setCachingEnabled(was);
        return out;
    }
    // The frames with and without keeping; they must agree call for call.
    Run both(int frames, const std::function<void(Scene&, int)>& change)
    {
        // The same change function serves both runs, so it must depend on its arguments only. A
        // counter kept inside it would carry over from the first run to the second.
        Run fresh = run(false, frames, change);
        Run kept = run(true, frames, change);
        // Proves that the reference run really painted each frame, as otherwise the comparison
        // would set the cache against itself.
        EXPECT_EQ(fresh.replayed, 0);
        EXPECT_EQ(kept.frames.size(), fresh.frames.size());
        // The size check above does not stop the test, so the loop is bounded by both lists.
        for (size_t i = 0; i < fresh.frames.size() && i < kept.frames.size(); ++i)
            EXPECT_EQ(kept.frames[i], fresh.frames[i]) << "frame " << i;
        return kept;
    }
    // Needs a frame of 1 or more, since it looks at the frame before.
    static bool changes(const Run& run, int frame) { return run.frames[frame] != run.frames[frame - 1]; }
};

TEST_F(PaintCache, AnUnchangedFrameIsSentAgainAsItWas)
{
    Run kept = both(4, [](Scene&, int) {});
    EXPECT_FALSE(changes(kept, 2));
    EXPECT_FALSE(changes(kept, 3));
    EXPECT_EQ(kept.replayed, 3) << "every frame after the first";
    // Guards against a pass in which all frames agree because hardly anything was drawn.
    EXPECT_GT(kept.frames[3].size(), 50u);
}

TEST_F(PaintCache, EveryKindOfChangeShowsInTheNextFrame)
{
    struct Case {
        const char* name;
        std::function<void(Scene&, int)> change;
        // The first frame that must differ from its predecessor. Setters called before frame 2
        // show in frame 2 itself, while fades and hovers begun before frame 1 are checked at frame
        // 3, when they are already under way.
        int changedFrame;
        bool settles = true;  // later frames are the same again
    };
    const Case cases[] = {
        {"a colour setter", [](Scene& s, int i) { if (i == 2) s.panel->setBackgroundColor(Color(1, 2, 3, 255)); }, 2},
        {"a caption", [](Scene& s, int i) { if (i == 2) s.panel->setCaption("Sound"); }, 2},
        {"a position", [](Scene& s, int i) { if (i == 2) s.button->getPanel()->setX(150); }, 2},
        {"hiding", [](Scene& s, int i) { if (i == 2) s.list->getWidget()->setVisible(false); }, 2},
        {"a fade step",
         [](Scene& s, int i) {
             // At speed 2 a frame of 0.1 s takes 0.2 off the alpha, so frame 2 paints at 0.6 and
             // frame 3 at 0.4.
             if (i == 1) {
                 s.panel->setFadeSpeed(2.0f);
                 s.panel->fadeOut();
             }
         },
         3},
        {"hover by the pointer",
         [](Scene& s, int i) {
             // Absolute coordinates include the parent's position and caption, so the point lies 5
             // pixels inside the button wherever the panel stands.
             if (i == 1)
                 g_viewport->processKey(s.button->getPanel()->getAbsoluteX() + 5,
                                        s.button->getPanel()->getAbsoluteY() + 5, false, KEY_NONE);
         },
         3},
        {"a row hovered and fading in",
         [](Scene& s, int i) {
             if (i == 1)
                 g_viewport->processKey(s.list->getPanel()->getAbsoluteX() + 5,
                                        s.list->getPanel()->getAbsoluteY() + 25, false, KEY_NONE);
         },
         3},
        {"a row added", [](Scene& s, int i) { if (i == 2) s.list->addItem("eight"); }, 2},
        {"a scheme switch",
         [](Scene&, int i) {
             // No widget setter is called here. The kept pass has to notice that the colours
             // behind the scheme have changed.
             if (i == 2) {
                 FS_SetMemoryFile("schemes.txt", "night { text 1 2 3 255 border 4 5 6 255 caption 7 8 9 255 }");
                 g_viewport->getColorSchemeManager()->ParseSchemeFile("schemes.txt");
                 g_viewport->getColorSchemeManager()->setCurrentScheme("night");
             }
         },
         2},
        {"the host measures a text anew", [](Scene&, int i) { if (i == 2) g_boxHeight = 14.0f; }, 2},
        {"a progress value", [](Scene& s, int i) { if (i == 2) s.progress->setValue(70); }, 2},
        {"a check", [](Scene& s, int i) { if (i == 2) s.check->setChecked(1); }, 2},
        {"a typed character in a shown input",
         [](Scene& s, int i) {
             // The input is shown from this frame on and its caret keeps blinking, so the case
             // does not claim to settle and no replay is asked of it.
             if (i == 2) {
                 s.input->getWidget()->setVisible(true);
                 g_viewport->setFocusedPanel(s.input->getPanel());
                 g_viewport->processChar('x');
             }
         },
         2, false},
        {"a grid cell text", [](Scene& s, int i) { if (i == 2) s.grid->setItemText(0, 0, "top"); }, 2},
        {"another page", [](Scene& s, int i) { if (i == 2) s.tabs->getPageControl()->setCurrentPageIndex(1); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sixteen frames leave time for the fade to end, at about frame 5, and for unchanged
        // frames to follow it.
        Run kept = both(16, c.change);
        EXPECT_TRUE(changes(kept, c.changedFrame));
        if (c.settles) {
            EXPECT_GE(kept.replayed, 1) << "unchanged frames around the change are sent from the kept pass";
        }
    }
}

TEST_F(PaintCache, AnotherScreenSizeIsPaintedAtItsOwnScale)
{
    Run small = both(3, [](Scene&, int) {});
    // run() passes these fixture members to start(), so the next two runs use the larger screen.
    width = 1024;
    height = 768;
    Run large = both(3, [](Scene&, int) {});
    EXPECT_NE(large.frames[2], small.frames[2]);
    // Of three frames the first is painted and the other two are replayed, so nothing kept at the
    // smaller size was needed or used.
    EXPECT_EQ(large.replayed, 2);
}

}  // namespace
