// The player clicks a button, seen only through the library's exported surface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wdg.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;

namespace {

std::vector<std::string> fired;

int first(int event, int value)
{
    fired.push_back("first " + std::to_string(event) + "," + std::to_string(value));
    return 0x100;  // only the low 8 bits count: not handled
}

int second(int event, int value)
{
    fired.push_back("second " + std::to_string(event) + "," + std::to_string(value));
    return 1;
}

int third(int, int)
{
    fired.push_back("third");
    return 1;
}

class TypicalRoad : public testhost::WdgFixture {};

TEST_F(TypicalRoad, PlayerClicksAButton)
{
    IViewport* viewport = wdg_getViewport();
    viewport->loadSounds();
    IPanel* dialog = viewport->createPanel(WDG_PANEL_FRAME | WDG_PANEL_CAPTION | WDG_PANEL_FOCUSABLE, 200, 150, 400, 300);
    dialog->getWidget()->setParent(viewport->getWidget());
    IButton* ok = viewport->createButton(150, 200, 100, 30);
    ok->getWidget()->setParent(dialog->getWidget());
    ok->getLabel()->setText("OK");
    ok->getPanel()->setFont(Font("menu"));
    ok->getPanel()->setUserValue(7);
    ok->getPanel()->setFadeSpeed(4.0f);
    ok->setHoverTextColor(Color(255, 0, 0, 255));
    ok->setHoverTextSchemeColor(SC_NONE);
    for (ActionCallback callback : {first, second, third})
        ok->getPanel()->addActionSignal(viewport->createActionSignal(callback));

    // The dialog has the focus; the button sits at (350, 370) on the screen.
    viewport->processKey(210, 160, true, 178);
    viewport->processKey(210, 160, false, 178);
    EXPECT_TRUE(dialog->hasFocus());

    viewport->processKey(300, 300, false, 0);
    viewport->processKey(360, 380, false, 0);
    EXPECT_TRUE(ok->isHighlighted());
    host.calls.clear();
    EXPECT_TRUE(viewport->processKey(360, 380, true, 178));
    EXPECT_TRUE(dialog->hasFocus()) << "the focused dialog is under the pointer: it keeps the focus";
    EXPECT_TRUE(viewport->processKey(360, 380, false, 178));
    EXPECT_THAT(host.callsOf({"S_"}), ElementsAre("S_PlayInterfaceSound(\"wdg/click3.wav\",1,1)"));
    EXPECT_THAT(fired, ElementsAre("first 178,7", "second 178,7"));

    // The hover fade shows in the text colour over the next frames: white towards red (each
    // channel truncated, so 0.2 x 255 in single precision gives 50).
    std::vector<std::string> colours;
    for (float t : {0.1f, 0.1f, 0.1f}) {
        host.calls.clear();
        viewport->runFrame(1.0f, t);
        std::vector<std::string> draws = host.callsOf({"R_SetColor", "R_DrawStringInBox"});
        for (size_t i = 1; i < draws.size(); ++i)
            if (draws[i].rfind("R_DrawStringInBox", 0) == 0)
                colours.push_back(draws[i - 1]);
    }
    EXPECT_THAT(colours, ElementsAre("R_SetColor(1,0.6,0.6,1)", "R_SetColor(1,0.196078,0.196078,1)", "R_SetColor(1,0,0,1)"));
}

}  // namespace
