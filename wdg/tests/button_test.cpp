/*
 * Drives buttons, and the close buttons of captioned panels, through the viewport's key and frame
 * calls and compares what comes out with exact text. A press and release at a point goes through
 * the viewport to a button, which plays its sound through the host and fires its signals. Host
 * calls collect as strings in host.calls, fired signals in a file-wide list. Where earlier steps
 * may have left calls behind, a test clears host.calls before it paints. The later tests destroy
 * the button, its window or the whole toolkit from inside a callback and then check what is left.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cButton.h"
#include "cViewport.h"
#include "host.h"
#include "input_fixture.h"
#include "keys.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Fired signals as "event/value", in firing order. A callback gets nothing but two ints, so its
// result has to go through file-wide state.
std::vector<std::string> signals;

int record(int event, int value)
{
    signals.push_back(std::to_string(event) + "/" + std::to_string(value));
    return 1;
}

class Button : public wdgtest::InputFixture {
protected:
    void SetUp() override
    {
        testhost::WdgFixture::SetUp();
        // The list outlives each test, so entries from the previous one would otherwise show up in
        // the next comparison.
        signals.clear();
    }
    // Without a parent the button goes directly under the viewport's root widget. Creation order
    // matters to the callers: it decides the tab index and the place in the registry, and so who
    // is offered a key first.
    cButton* make(int x, int y, int w, int h, IWidget* parent = nullptr)
    {
        IButton* button = g_viewport->createButton(x, y, w, h);
        button->getWidget()->setParent(parent ? parent : g_viewport->getWidget());
        button->getPanel()->addActionSignal(g_viewport->createActionSignal(record));
        // The factory returns the interface; the tests also need members of the concrete class,
        // such as isPressed and getHoverFade.
        return dynamic_cast<cButton*>(button);
    }
    static Font font()
    {
        Font f;
        // The handle reappears as 0x5 in the recorded text calls.
        f.handle = 5;
        return f;
    }
};

TEST_F(Button, DefaultsAndTabIndices)
{
    cButton* a = make(0, 0, 10, 10);
    cButton* b = make(0, 0, 10, 10);
    EXPECT_EQ(a->getTabIndex(), 0);
    EXPECT_EQ(b->getTabIndex(), 1);
    EXPECT_TRUE(a->isTabStop());
    EXPECT_EQ(a->getHorizontalAlignment(), cLabel::ALIGN_CENTER);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(a->isSkinned());
    EXPECT_EQ(a->getHoverTextSchemeColor(), SC_HOVER);
    EXPECT_TRUE(a->getHoverTextColor().isEmpty());
    // Indices are never handed back.
    g_viewport->destroyPanel(a);
    // Indices 0 and 1 were given out and 0 was freed with its button, yet the next button gets 2.
    EXPECT_EQ(make(0, 0, 10, 10)->getTabIndex(), 2);
}

TEST_F(Button, ClickRoadPlaysTheSoundAndFiresWithTheUserValue)
{
    cButton* plain = make(10, 10, 50, 20);
    cButton* skinned = make(100, 10, 50, 20);
    plain->setUserValue(42);
    skinned->setSkinned(true);
    // KEY_NONE with a position is a bare pointer move; it is what lights the button before the
    // press.
    key(KEY_NONE, false, 20, 20);
    EXPECT_TRUE(plain->isHighlighted());
    EXPECT_TRUE(key(KEY_MOUSE1, true, 20, 20));
    EXPECT_TRUE(plain->isPressed());
    EXPECT_TRUE(key(KEY_MOUSE1, false, 20, 20));
    EXPECT_FALSE(plain->isPressed());
    key(KEY_NONE, false, 110, 20);
    key(KEY_MOUSE1, true, 110, 20);
    key(KEY_MOUSE1, false, 110, 20);
    // The two looks differ in their click sound: the plain button, clicked first, plays click3 and
    // the skinned one click1.
    EXPECT_THAT(host.callsOf({"S_"}), ElementsAre("S_PlayInterfaceSound(\"wdg/click3.wav\",1,1)",
                                                  "S_PlayInterfaceSound(\"wdg/click1.wav\",1,1)"));
    // The second button never had a user value set, so its signal carries 0.
    EXPECT_THAT(signals, ElementsAre("178/42", "178/0"));
}

TEST_F(Button, DisabledButtonIgnoresThePointerAndDims)
{
    cButton* button = make(10, 10, 50, 20);
    // Created after the button, so it comes later in the registry and gets the press only if the
    // button lets it pass.
    cPanel* below = dynamic_cast<cPanel*>(g_viewport->createPanel(0, 0, 0, 100, 100));
    below->setParent(g_viewport->getWidget());
    button->setEnabled(false);
    button->setFont(font());
    button->setText("Go");
    button->setTextColor(Color(201, 100, 51, 255));
    // With the scheme entry set to SC_NONE the explicit colour is used, which makes the expected
    // numbers independent of the scheme.
    button->setTextSchemeColor(SC_NONE);
    key(KEY_NONE, false, 20, 20);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(key(KEY_MOUSE1, true, 20, 20));  // not consumed: the panel below sees it
    EXPECT_TRUE(below->isMouse1Held());
    EXPECT_FALSE(button->isPressed());
    key(KEY_MOUSE1, false, 20, 20);
    EXPECT_THAT(host.callsOf({"S_"}), IsEmpty());
    EXPECT_THAT(signals, IsEmpty());

    key(KEY_TAB, true);
    host.calls.clear();
    button->paintForeground();
    // Each colour byte is halved and rounded down while alpha stays: 201, 100, 51 become 100, 50,
    // 25, and 100 / 255 = 0.392157.
    EXPECT_THAT(host.callsOf({"R_SetColor"}), ElementsAre("R_SetColor(0.392157,0.196078,0.0980392,1)"));
    EXPECT_TRUE(host.callsOf({"R_DrawFill"}).empty()) << "no focus outline";
}

TEST_F(Button, FaceHoverImageAndTextColours)
{
    cButton* button = make(10, 20, 60, 30);
    button->setFont(font());
    button->setText("Go");
    button->setHoverTextColor(Color(255, 0, 0, 255));
    button->setHoverTextSchemeColor(SC_NONE);
    button->setTextSchemeColor(SC_NONE);
    button->setTextColor(Color(0, 0, 255, 255));
    button->setHoverTexture(Texture(9, static_cast<re_blendmode_e>(2)));
    button->setBackgroundColor(Color(10, 20, 30, 40));
    button->setHighlighted(true);
    // The fade moves by speed times elapsed seconds, so the 0.25 s frame below adds 2.0 x 0.25 =
    // 0.5.
    button->setFadeSpeed(2.0f);
    host.calls.clear();
    g_viewport->runFrame(0.0f, 0.25f);  // fade 0.5
    EXPECT_FLOAT_EQ(button->getHoverFade(), 0.5f);
    // The whole call sequence is compared, so a change in drawing order fails here too. The text
    // box is the button less 4 pixels of padding on both sides: x = 10 + 4, width = 60 - 8 = 52.
    // With text 10 high, y = 20 + (30 - 10) / 2 = 30. The hover tint takes red, green and blue
    // from the background colour, but that colour's own alpha of 40 does not appear.
    EXPECT_THAT(host.callsOf({"R_"}),
                ElementsAre("R_SetBlendMode(1)",
                            // face: foreground pair (scheme foreground, white), filled
                            "R_SetColor(1,1,1,1)", "R_DrawFill(10,20,60,30)",
                            // hover image tinted by the background pair, alpha byte 254 x fade
                            "R_SetColor(0.0392157,0.0784314,0.117647,0.498039)", "R_SetBlendMode(2)",
                            "R_DrawImage(10,20,60,30,0,0,9)", "R_SetBlendMode(1)",
                            // text halfway between hover red and blue
                            "R_SetColor(0.498039,0,0.498039,1)", "R_MeasureStringInBox(\"~Go\",0,52,0x5)",
                            "R_SetFontStyle(0)", "R_DrawStringInBox(14,30,52,\"~Go\",2,-1,0x5,14,0)",
                            "R_SetFontStyle(0)"));

    // Pressed: the text moves one pixel right and down; an empty face draws nothing.
    button->setPressed(true);
    // No scheme entry and an empty colour together leave the face without anything to fill with.
    button->setForegroundSchemeColor(SC_NONE);
    button->setForegroundColor(Color());
    // Painting directly instead of running a frame leaves the hover fade at 0.5 for the check that
    // follows.
    host.calls.clear();
    button->getWidget()->paintBackground();
    button->getWidget()->paintForeground();
    EXPECT_TRUE(host.callsOf({"R_DrawFill"}).empty());
    EXPECT_THAT(host.callsOf({"R_DrawStringInBox"}),
                ElementsAre("R_DrawStringInBox(15,31,52,\"~Go\",2,-1,0x5,15,0)"));

    // The fade falls back once the pointer has gone.
    button->setHighlighted(false);
    // One second at speed 2 would take 0.5 down to -1.5; the exact 0 shows that the fade stops at
    // its lower end.
    g_viewport->runFrame(0.0f, 1.0f);
    EXPECT_EQ(button->getHoverFade(), 0.0f);
}

TEST_F(Button, SkinnedWithoutTextDrawsFaceAndGlyph)
{
    cButton* button = make(100, 100, 30, 30);
    button->setSkinned(true);
    g_viewport->runFrame(0.0f, 0.0f);
    std::vector<std::string> quads = host.callsOf({"R_DrawImageQuad"});
    // The list is indexed below, so a wrong size has to end the test here.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0], "R_DrawImageQuad(st=0.25,0,0.375,0,0.375,0.25,0.25,0.25;xy=100,100,130,100,130,130,100,130;0,1)");
    // Picture 2, black, 16 x 16 centred: (100 + 7, 100 + 7).
    EXPECT_EQ(quads[1], "R_DrawImageQuad(st=0.375,0,0.5,0,0.5,0.25,0.375,0.25;xy=107,107,123,107,123,123,107,123;0,1)");
    EXPECT_THAT(host.callsOf({"R_SetColor"}), ElementsAre("R_SetColor(1,1,1,1)", "R_SetColor(0,0,0,1)"));

    button->setPressed(true);
    host.calls.clear();
    g_viewport->runFrame(0.0f, 0.0f);
    quads = host.callsOf({"R_DrawImageQuad"});
    ASSERT_EQ(quads.size(), 2u);
    // The pressed face is the picture one row further down the atlas: s stays at 0.25 to 0.375
    // while t moves from 0 to 0.25.
    EXPECT_EQ(quads[0], "R_DrawImageQuad(st=0.25,0.25,0.375,0.25,0.375,0.5,0.25,0.5;xy=100,100,130,100,130,130,100,130;0,1)");
    // The glyph moves one pixel right and down when pressed, from 107 to 108, while the face stays
    // where it was.
    EXPECT_THAT(quads[1], testing::HasSubstr("xy=108,108,124,108,124,124,108,124"));
}

TEST_F(Button, FocusOutlineFollowsTheTabCursor)
{
    cButton* button = make(10, 10, 20, 20);
    key(KEY_TAB, true);
    host.calls.clear();
    button->paintForeground();
    // The outline is four one-pixel fills inside the button's own rectangle, so the bottom and
    // right edges lie at 10 + 20 - 1 = 29.
    EXPECT_THAT(host.callsOf({"R_SetColor", "R_DrawFill"}),
                ElementsAre("R_SetColor(1,1,1,0.501961)", "R_DrawFill(10,10,20,1)", "R_DrawFill(10,10,1,20)",
                            "R_DrawFill(10,29,20,1)", "R_DrawFill(29,10,1,20)"));
    key(KEY_NONE, false, 500, 500);  // any pointer move ends the highlight
    host.calls.clear();
    button->paintForeground();
    EXPECT_TRUE(host.callsOf({"R_DrawFill"}).empty());
}

TEST_F(Button, ToneKeypad)
{
    cButton* one = make(0, 0, 10, 10);
    cButton* two = make(20, 0, 10, 10);
    // Tone mode lets a button receive keys without having the focus; which keys and which sound it
    // gets depends on its user value.
    one->setToneMode(true);
    two->setToneMode(true);
    one->setUserValue(1);
    two->setUserValue(2);

    // '7' and its second code belong to button 1; no focus or hover needed.
    EXPECT_TRUE(key('7', true));
    EXPECT_TRUE(one->isPressed());
    EXPECT_TRUE(key('7', false));
    EXPECT_TRUE(key(161, true));
    EXPECT_TRUE(key(161, false));
    // The number in the tone's file name is one below the user value: '7' fires value 1 with
    // tone0, and 161 fires value 2 with tone1.
    EXPECT_THAT(host.callsOf({"S_"}), ElementsAre("S_PlayInterfaceSound(\"wdg/tone0.wav\",0.65,1)",
                                                  "S_PlayInterfaceSound(\"wdg/tone1.wav\",0.65,1)"));
    EXPECT_THAT(signals, ElementsAre("178/1", "178/2"));

    // Button 1 held by the mouse claims every key press offered to it first.
    key(KEY_MOUSE1, true, 5, 5);
    // The press counts as consumed although button 1 has no use for '8'; it ends there and never
    // reaches button 2.
    EXPECT_TRUE(key('8', true));
    EXPECT_FALSE(two->isPressed());
    key(KEY_MOUSE1, false, 5, 5);

    // Out of the keypad's range: 0 gets no keys and no sound; 13 is offered keys but never
    // plays a tone that was never registered.
    signals.clear();
    host.calls.clear();
    one->setUserValue(0);
    two->setUserValue(13);
    EXPECT_FALSE(one->wantsUnfocusedKeys());
    EXPECT_TRUE(two->wantsUnfocusedKeys());
    EXPECT_FALSE(key('8', true));
    EXPECT_FALSE(key('8', false));
    // The pointer still works on a button whose value is out of range: the click fires its signal,
    // only without a sound.
    key(KEY_MOUSE1, true, 5, 5);
    key(KEY_MOUSE1, false, 5, 5);
    key(KEY_MOUSE1, true, 25, 5);
    EXPECT_TRUE(key('x', true)) << "a pressed button claims key presses";
    key(KEY_MOUSE1, false, 25, 5);
    EXPECT_THAT(host.callsOf({"S_", "va"}), IsEmpty());
    EXPECT_THAT(signals, ElementsAre("178/0", "178/13"));
}

// Derives from the plain toolkit fixture, not the input one, so its tests call processKey directly
// with position, down state and key.
class CloseButton : public testhost::WdgFixture {
protected:
    cPanel* window(int flags)
    {
        // The expected positions below are worked out from this place and size: 100, 100 and 300 x
        // 200.
        IPanel* p = g_viewport->createPanel(flags, 100, 100, 300, 200);
        p->getWidget()->setParent(g_viewport->getWidget());
        return dynamic_cast<cPanel*>(p);
    }
};

TEST_F(CloseButton, FollowsTheFlags)
{
    // The close flag alone makes no button; it needs a caption bar to sit in.
    cPanel* p = window(WDG_PANEL_CLOSE_BUTTON);
    EXPECT_EQ(p->getCloseButton(), nullptr);
    p->setFlags(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON);
    IButton* close = p->getCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isSkinned());
    EXPECT_EQ(close->getWidget()->getParent(), p->getWidget());
    // Geometry at 800 x 600: caption 20, so x = 300 - 20 + 4, y = 3 - 20, 14 square.
    IPanel* cp = close->getPanel();
    EXPECT_EQ(cp->getX(), 284);
    EXPECT_EQ(cp->getY(), -17);
    EXPECT_EQ(cp->getWidth(), 14);
    EXPECT_EQ(cp->getHeight(), 14);
    // Children are placed from below the caption, which is why y is negative: 100 + 20 - 17 = 103.
    EXPECT_EQ(cp->getAbsoluteY(), 100 + 3) << "in the owner's caption bar";
    EXPECT_EQ(g_viewport->registry().get(1), dynamic_cast<cPanel*>(cp)) << "registered after its owner";

    // Changing an unrelated flag must keep the same object, or pointers and signals the host
    // attached to it would be lost.
    p->setFlags(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON | WDG_PANEL_FRAME);
    EXPECT_EQ(p->getCloseButton(), close) << "at most one";
    p->setFlags(WDG_PANEL_CAPTION);
    EXPECT_EQ(p->getCloseButton(), nullptr);
    // Dropping the flag destroys the button, not just the owner's pointer: it leaves both the
    // registry and the owner's children.
    EXPECT_EQ(g_viewport->registry().count(), 1);
    EXPECT_EQ(p->children().count(), 0);
}

// sy multiplies by 768 / 600 = 1.28 and rounds to the nearest whole pixel: 20 gives 25.6 and so
// 26, 4 gives 5, 3 gives 4 and 6 gives 8.
TEST_F(CloseButton, CreatedAtConstructionAndScaled)
{
    ASSERT_TRUE(start(1024, 768));
    cPanel* p = window(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON);
    IPanel* cp = p->getCloseButton()->getPanel();
    // Caption sy(20) = 26: x = 300 - 26 + sy(4) = 279, y = sy(3) - 26 = -22, size 26 - sy(6) = 18.
    EXPECT_EQ(cp->getX(), 279);
    EXPECT_EQ(cp->getY(), -22);
    EXPECT_EQ(cp->getWidth(), 18);
    EXPECT_EQ(cp->getHeight(), 18);
}

TEST_F(CloseButton, DestroyedByTheHostIsForgotten)
{
    cPanel* p = window(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON);
    // The owner is not told by the caller; destroying the button has to clear the owner's pointer
    // to it.
    g_viewport->destroyPanel(p->getCloseButton()->getPanel());
    EXPECT_EQ(p->getCloseButton(), nullptr);
    p->setFlags(0);  // must not touch the destroyed button
    p->setFlags(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON);
    EXPECT_NE(p->getCloseButton(), nullptr);
}

// The host attaches its own signal to the close button; clicking it closes the window.
IPanel* closing;
// Runs while the close button is still handling its release, and destroys both that button and its
// owner.
int closeWindow(int event, int)
{
    if (event == KEY_MOUSE1)
        g_viewport->destroyPanel(closing);
    return 1;
}

TEST_F(CloseButton, ClickingItCanDestroyTheWindow)
{
    cPanel* p = window(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON | WDG_PANEL_FRAME);
    closing = p;
    p->getCloseButton()->getPanel()->addActionSignal(g_viewport->createActionSignal(closeWindow));
    IPanel* cp = p->getCloseButton()->getPanel();
    // Read before the click, because the button no longer exists afterwards. Two pixels in is well
    // inside the 14-pixel square.
    int x = cp->getAbsoluteX() + 2;
    int y = cp->getAbsoluteY() + 2;
    g_viewport->processKey(x, y, false, KEY_NONE);
    g_viewport->processKey(x, y, true, KEY_MOUSE1);
    // The release must still be reported as consumed although the button that took it is gone.
    EXPECT_TRUE(g_viewport->processKey(x, y, false, KEY_MOUSE1));
    EXPECT_EQ(g_viewport->registry().count(), 0);
    EXPECT_EQ(g_viewport->children().count(), 0);
}

}  // namespace

namespace {

TEST_F(CloseButton, MovedElsewhereAndDestroyedThereIsForgotten)
{
    cPanel* owner = window(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON);
    IPanel* other = g_viewport->createPanel(0, 0, 0, 50, 50);
    other->getWidget()->setParent(g_viewport->getWidget());
    // The button is now a child of another panel, so it dies with that one while its owner lives
    // on and must forget it.
    owner->getCloseButton()->getWidget()->setParent(other->getWidget());
    g_viewport->destroyPanel(other);
    EXPECT_EQ(owner->getCloseButton(), nullptr);
    owner->setFlags(0);

    // The other way round: the owner goes first, the moved button stays.
    cPanel* second = window(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON);
    IButton* moved = second->getCloseButton();
    moved->getWidget()->setParent(g_viewport->getWidget());
    g_viewport->destroyPanel(second);
    // The button has to outlive its former owner for this call to be valid, and must not reach
    // back to that owner as it goes.
    g_viewport->destroyPanel(moved->getPanel());
}

cPanel* reopened;
int replaceCloseButton(int, int)
{
    g_viewport->destroyPanel(reopened->getCloseButton()->getPanel());
    // These are the flags the panel already has. The button comes back only if setFlags looks at
    // whether one exists, not merely at which flags changed.
    reopened->setFlags(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON);
    return 1;
}

TEST_F(CloseButton, DestroyedAndRemadeInsideACallback)
{
    reopened = window(WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON);
    IButton* first = reopened->getCloseButton();
    IPanel* trigger = g_viewport->createPanel(0, 0, 0, 10, 10);
    trigger->getWidget()->setParent(g_viewport->getWidget());
    trigger->addActionSignal(g_viewport->createActionSignal(replaceCloseButton));
    g_viewport->processKey(5, 5, true, KEY_MOUSE1);
    g_viewport->processKey(5, 5, false, KEY_MOUSE1);
    ASSERT_NE(reopened->getCloseButton(), nullptr);
    // Comparing addresses works only if the first button's memory is still held when the second is
    // made; otherwise the allocator could hand out the same address again.
    EXPECT_NE(reopened->getCloseButton(), first);
    EXPECT_EQ(reopened->children().count(), 1);
}

int quit(int, int)
{
    wdg_shutdown();
    return 1;
}

// Starts the toolkit again from inside a click, with another screen size so that the test can tell
// the new viewport from the old one.
int restart(int, int)
{
    wdg_screen_t screen = {WDG_SCREEN_SIZE, 640, 480};
    EXPECT_TRUE(wdg_startup(&testhost::WdgHost::get().table, &screen));
    return 0;
}

TEST_F(Button, CallbackShuttingTheToolkitDown)
{
    IPanel* dialog = g_viewport->createPanel(WDG_PANEL_CAPTION, 0, 0, 200, 200);
    dialog->getWidget()->setParent(g_viewport->getWidget());
    IButton* button = g_viewport->createButton(10, 10, 50, 20);
    button->getWidget()->setParent(dialog->getWidget());
    button->getPanel()->addActionSignal(g_viewport->createActionSignal(quit));
    button->getPanel()->addActionSignal(g_viewport->createActionSignal(record));  // never fired
    // It covers the clicked point as well, so it would take part in the click if the walk went on
    // after the shutdown.
    make(0, 0, 200, 200);  // later in the registry: never reached
    // The dialog's caption pushes its children down by 20, so the button spans y 30 to 50 and 40
    // hits its middle.
    g_viewport->processKey(20, 40, true, KEY_MOUSE1);
    EXPECT_TRUE(g_viewport->processKey(20, 40, false, KEY_MOUSE1));
    EXPECT_EQ(wdg_getViewport(), nullptr);
    // Both the second signal and the later button report through record, so an empty list rules
    // out both.
    EXPECT_THAT(signals, IsEmpty());
}

TEST_F(Button, CallbackRestartingTheToolkit)
{
    IButton* button = g_viewport->createButton(10, 10, 50, 20);
    button->getWidget()->setParent(g_viewport->getWidget());
    button->getPanel()->addActionSignal(g_viewport->createActionSignal(restart));
    g_viewport->processKey(20, 20, true, KEY_MOUSE1);
    g_viewport->processKey(20, 20, false, KEY_MOUSE1);
    ASSERT_NE(wdg_getViewport(), nullptr);
    EXPECT_EQ(wdg_getViewport()->getWidth(), 640);
    // The registry asked here is the new viewport's; the old button must not have been carried
    // over.
    EXPECT_EQ(g_viewport->registry().count(), 0);
}

}  // namespace
