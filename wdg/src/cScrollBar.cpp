/*
 * Turns pointer moves, clicks and step keys into a new value and draws the bar from that same
 * value. onMouseMoved() sets the hover flags that the press and click handlers rely on, so a move
 * has to reach the bar before they do. Hit tests, drags and painting take their positions from
 * geometry(), which works them out afresh, so they agree on where the thumb is. Changes made by
 * the user end in notify(), while the setters store what they get and tell nobody. update() moves
 * the fades after the hover flags, and paintForeground() mixes its colours by them.
 */
#include "cScrollBar.h"
#include "cPaintCache.h"

#include <cmath>

#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "keys.h"
#include "metrics.h"

namespace wdg {

// A drag that moves the value by no more than this tells nobody.
static const float DRAG_THRESHOLD = 0.001f;
// The grip is this many pixels square at every screen size.
static const int GRIP_SIZE = 16;

// Atlas pictures of the bar.
enum {
    PIC_ARROW_FACE = 0,
    PIC_ARROW_FACE_PRESSED = 1,
    PIC_ARROW_UP = 3,
    PIC_ARROW_DOWN = 4,
    PIC_ARROW_LEFT = 5,
    PIC_ARROW_RIGHT = 6,
    PIC_THUMB_TOP = 7,
    PIC_THUMB_BOTTOM = 8,
    PIC_THUMB_MIDDLE_V = 9,
    PIC_THUMB_LEFT = 10,
    PIC_THUMB_RIGHT = 11,
    PIC_THUMB_MIDDLE_H = 12,
    PIC_GRIP_V = 13,
    PIC_GRIP_H = 14,
    PIC_TRACK_V = 15,
    PIC_TRACK_H = 16,
};

static bool isVerticalType(int type)
{
    // Tests one bit and not the whole type, so WDG_SB_BOTH also counts as vertical.
    return (type & WDG_SB_VERTICAL) != 0;
}

// The track length for a bar of the type and size: the length between the two arrows.
static int trackLengthOf(int type, int w, int h)
{
    // The arrows are squares as wide as the bar is thick, hence twice the thickness. A vertical
    // bar of 16 by 200 has a track of 200 - 32 = 168. A bar shorter than its two arrows gives a
    // negative length.
    return isVerticalType(type) ? h - 2 * w : w - 2 * h;
}

// The host sets the value and the thumb length as it likes: pixels are clamped to the int
// range, and a value that is not a number puts the thumb at the start.
static int trunc(float v)
{
    return truncPixel(v);
}

// The thumb starts as long as the track, so a new bar has no room to drag until its owner sets a
// shorter thumb.
cScrollBar::cScrollBar(int type, int x, int y, int w, int h)
    : cPanel(WDG_PANEL_TRACK_MOUSE, x, y, w, h),
      thumbLength_(static_cast<float>(trackLengthOf(type, w, h))),
      type_(type)
{
    // The type is already stored at this point. The refused bar still exists and can be called,
    // only without the background colours set below.
    if (type == WDG_SB_BOTH) {
        g_host.Com_ReportError(0, "cScrollBar: WDG_SB_BOTH illegal in constructor");
        return;
    }
    background_ = Color(255, 255, 255, 255);
    backgroundScheme_ = SC_BACKGROUND;
}

IWidget* cScrollBar::getWidget() { return cPanel::getWidget(); }
IPanel* cScrollBar::getPanel() { return this; }

IPanel* cScrollBar::getTarget()
{
    // A target the host has destroyed since is forgotten.
    if (target_ && !viewport_->registry().contains(target_))
        target_ = nullptr;
    return target_;
}

// A null target, or a panel that is not a cPanel, leaves the bar without a target. notify()
// depends on this when it casts back.
void cScrollBar::setTarget(IPanel* target)
{
    markPaintDirty();
    target_ = dynamic_cast<cPanel*>(target);
}

Color cScrollBar::getHoverColor() { return hoverColor_; }
void cScrollBar::setHoverColor(Color colour) { markPaintDirty(); hoverColor_ = colour; }
int cScrollBar::getHoverSchemeColor() { return hoverSchemeColor_; }
void cScrollBar::setHoverSchemeColor(int index) { markPaintDirty(); hoverSchemeColor_ = index; }
float cScrollBar::getThumbLength() { return thumbLength_; }
// Stored as given, with no limit to the track. A length above the track makes the room for the
// thumb negative, and geometry() and the drag then work with that negative room.
void cScrollBar::setThumbLength(float length) { markPaintDirty(); thumbLength_ = length; }
float cScrollBar::getValue() { return value_; }
// Does not call notify(). An owner can therefore match the bar to its own scroll offset without
// being called back, but must apply the offset itself.
void cScrollBar::setValue(float value) { markPaintDirty(); value_ = value; }
float cScrollBar::getStep() { return step_; }
void cScrollBar::setStep(float step) { markPaintDirty(); step_ = step; }
int cScrollBar::getType() { return type_; }
void cScrollBar::setType(int type) { markPaintDirty(); type_ = type; }

// Worked example: a vertical bar at y 100, 16 by 200, with a thumb of 42 and value 0.5. The track
// starts at 116 and is 168 long, and the thumb lies at (168 - 42) * 0.5 + 116 = 179.
cScrollBar::Geometry cScrollBar::geometry()
{
    Geometry g;
    g.vertical = isVerticalType(type_);
    g.ax = getAbsoluteX();
    g.ay = getAbsoluteY();
    g.w = width_;
    g.h = height_;
    g.thickness = g.vertical ? g.w : g.h;
    g.trackStart = g.vertical ? g.ay + g.w : g.ax + g.h;
    g.trackLength = trackLengthOf(type_, g.w, g.h);
    // Only a value that is not a number differs from itself, so this catches exactly that case.
    // The stored value is left alone.
    float value = value_ == value_ ? value_ : 0.0f;
    g.thumbPos = trunc((static_cast<float>(g.trackLength) - thumbLength_) * value + static_cast<float>(g.trackStart));
    return g;
}

bool cScrollBar::onFirstArrow(const Geometry& g, int x, int y)
{
    return isPointInRect(x, y, g.ax, g.ay, g.thickness, g.thickness);
}

bool cScrollBar::onSecondArrow(const Geometry& g, int x, int y)
{
    // The far arrow is measured back from the bar's end and not from the track, so it stays there
    // whatever the thumb does. For the bar at y 100, 16 by 200, it starts at 284.
    if (g.vertical)
        return isPointInRect(x, y, g.ax, g.ay + g.h - g.w, g.w, g.w);
    return isPointInRect(x, y, g.ax + g.w - g.h, g.ay, g.h, g.h);
}

bool cScrollBar::onThumb(const Geometry& g, int x, int y)
{
    // The thumb takes input over its whole thickness and its truncated length, so a thumb shorter
    // than one pixel cannot be grabbed.
    int length = trunc(thumbLength_);
    if (g.vertical)
        return isPointInRect(x, y, g.ax, g.thumbPos, g.w, length);
    return isPointInRect(x, y, g.thumbPos, g.ay, length, g.h);
}

void cScrollBar::notify(float value)
{
    // getTarget() drops a dead target first. The cast down holds because setTarget() stores
    // nothing but cPanel objects.
    if (IPanel* target = getTarget())
        static_cast<cPanel*>(target)->onScrollBarChanged(this, value);
}

void cScrollBar::stepValue(bool towardsEnd)
{
    // A text box gives its bars a step of 0 when the text fits, which makes arrows and step keys
    // do nothing, sound included.
    if (step_ <= 0.0f)
        return;
    if (towardsEnd) {
        // Written as a negation so that a value that is not a number also stops here instead of
        // being stepped.
        if (!(value_ < 1.0f))
            return;
        value_ += step_;
        // The last step may be a short one: 0.95 with a step of 0.1 gives 1.05 and is cut to 1.
        if (value_ > 1.0f)
            value_ = 1.0f;
    } else {
        if (!(value_ > 0.0f))
            return;
        value_ -= step_;
        if (value_ < 0.0f)
            value_ = 0.0f;
    }
    // Reached only after the value was stepped, so a bar already at its end neither clicks nor
    // calls the target.
    g_host.S_PlayInterfaceSound("wdg/click1.wav", 1.0f, 1.0f);
    notify(value_);
}

// Hover is refreshed before the drag test, also during a drag. The flags describe the thumb's
// place before this move changes the value.
void cScrollBar::onMouseMoved(int x, int y)
{
    Geometry g = geometry();
    firstArrowHovered_ = onFirstArrow(g, x, y);
    secondArrowHovered_ = onSecondArrow(g, x, y);
    thumbHovered_ = onThumb(g, x, y);
    if (!isMouse1Held() || dragStart_ == 0)
        return;
    int p = g.vertical ? y : x;
    // Where the thumb's start should now be, counted from the track's start. It keeps the grabbed
    // point under the pointer. With the track at 116, the thumb grabbed at 116 by a press at 120
    // and the pointer now at 183, this is 116 - 120 + 183 - 116 = 63. A room of 126 then gives the
    // value 0.5.
    int moved = dragThumbStart_ - dragStart_ + p - g.trackStart;
    float room = static_cast<float>(g.trackLength) - thumbLength_;
    float v;
    if (room != 0.0f) {
        v = static_cast<float>(moved) / room;
    } else {
        // The thumb fills the track: any way down is the end, any way up the start.
        if (moved == 0)
            return;
        v = moved > 0 ? 1.0f : 0.0f;
    }
    if (v > 1.0f)
        v = 1.0f;
    else if (v < 0.0f)
        v = 0.0f;
    // The new value is always worked out from where the drag began. Tiny moves that are skipped
    // here are therefore not lost: they add up until the difference passes the threshold.
    if (std::fabs(value_ - v) > DRAG_THRESHOLD) {
        value_ = v;
        notify(v);
    }
}

void cScrollBar::onMouse1Pressed(int x, int y)
{
    // Arrows go by the hover flags of the last move, while the thumb below is tested with the
    // coordinates of this press.
    if (firstArrowHovered_)
        firstArrowPressed_ = true;
    if (secondArrowHovered_)
        secondArrowPressed_ = true;
    Geometry g = geometry();
    if (onThumb(g, x, y)) {
        dragStart_ = g.vertical ? y : x;
        // The thumb's place is kept as well as the pointer's, because the thumb moves during the
        // drag and later moves must be measured from where both began.
        dragThumbStart_ = g.thumbPos;
    }
}

void cScrollBar::onMouse1Released(int, int)
{
    firstArrowPressed_ = false;
    secondArrowPressed_ = false;
    // Any release ends a drag; inside the bar the click, which comes first, has already seen it.
    dragStart_ = 0;
}

void cScrollBar::onMouse1Clicked()
{
    // A drag that began on the thumb may end over an arrow. The test keeps that click from
    // stepping the value as well.
    if (dragStart_ == 0) {
        if (firstArrowHovered_)
            stepValue(false);
        else if (secondArrowHovered_)
            stepValue(true);
    }
    dragStart_ = 0;
}

void cScrollBar::onMouseLeft()
{
    // Only hover ends here. The pressed flags and a running drag last until the button is
    // released.
    firstArrowHovered_ = false;
    secondArrowHovered_ = false;
    thumbHovered_ = false;
}

bool cScrollBar::onKeyPressed(int key)
{
    // The step happens on release. Claiming the press here keeps both halves of the key with this
    // bar.
    return key == KEY_SCROLL_FORWARD || key == KEY_SCROLL_BACK;
}

bool cScrollBar::onKeyReleased(int key)
{
    // The key counts as handled even when the value is at its end and stepValue() does nothing.
    if (key == KEY_SCROLL_FORWARD) {
        stepValue(true);
        return true;
    }
    if (key == KEY_SCROLL_BACK) {
        stepValue(false);
        return true;
    }
    return false;
}

// One hover amount moved towards 1 or 0 by the fade step, held within 0..1.
static void fade(float& amount, bool hovered, float delta)
{
    if (hovered) {
        if (amount < 1.0f) {
            amount += delta;
            if (amount > 1.0f)
                amount = 1.0f;
        }
    } else if (amount > 0.0f) {
        amount -= delta;
        if (amount < 0.0f)
            amount = 0.0f;
    }
}

void cScrollBar::update(float frameTime)
{
    // The fade speed is an amount per unit of frame time, so a fade lasts equally long at any
    // frame rate.
    float delta = getFadeSpeed() * frameTime;
    {
        // The inner block ends the watch before the base update runs, so it spans the three fades
        // and nothing else.
        PaintWatch<float, float, float> watch(firstArrowFade_, secondArrowFade_, thumbFade_);
        fade(firstArrowFade_, firstArrowHovered_, delta);
        fade(secondArrowFade_, secondArrowHovered_, delta);
        fade(thumbFade_, thumbHovered_, delta);
    }
    cPanel::update(frameTime);
}

void cScrollBar::drawThumbVertical(const Geometry& g)
{
    float pos = static_cast<float>(g.thumbPos);
    int right = g.ax + g.w;
    int end = trunc(pos + thumbLength_);
    // A thumb no longer than its two end pieces has no middle, and the ends are squeezed to half
    // the length each. At a scale of 1 a thumb of 20 at 100 is drawn as 100 to 110 and 110 to 120.
    if (thumbLength_ <= sy(32)) {
        int middle = trunc(pos + thumbLength_ * 0.5f);
        drawTexturedRectInternal(PIC_THUMB_TOP, g.ax, g.thumbPos, right, middle);
        drawTexturedRectInternal(PIC_THUMB_BOTTOM, g.ax, middle, right, end);
        return;
    }
    float c = sy(16);
    int top = trunc(pos + c);
    int bottom = trunc(pos + thumbLength_ - c);
    drawTexturedRectInternal(PIC_THUMB_TOP, g.ax, g.thumbPos, right, top);
    drawTexturedRectInternal(PIC_THUMB_MIDDLE_V, g.ax, top, right, bottom);
    drawTexturedRectInternal(PIC_THUMB_BOTTOM, g.ax, bottom, right, end);
}

void cScrollBar::drawThumbHorizontal(const Geometry& g)
{
    float pos = static_cast<float>(g.thumbPos);
    int bottom = g.ay + g.h;
    // Ends one pixel farther than the vertical thumb would: at 100 with a length of 50 it reaches
    // 151.
    int end = trunc(pos + thumbLength_ + 1.0f);
    if (thumbLength_ <= sx(32)) {
        int middle = trunc(pos + thumbLength_ * 0.5f);
        drawTexturedRectInternal(PIC_THUMB_LEFT, g.thumbPos, g.ay, middle, bottom);
        drawTexturedRectInternal(PIC_THUMB_RIGHT, middle, g.ay, end, bottom);
        return;
    }
    float c = sx(16);
    int left = trunc(pos + c);
    int right = trunc(pos + thumbLength_ - c);
    drawTexturedRectInternal(PIC_THUMB_LEFT, g.thumbPos, g.ay, left, bottom);
    drawTexturedRectInternal(PIC_THUMB_MIDDLE_H, left, g.ay, right, bottom);
    drawTexturedRectInternal(PIC_THUMB_RIGHT, right, g.ay, end, bottom);
}

void cScrollBar::paintBackground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    cWidget::paintBackground();
    setPairColor(background_, backgroundScheme_, alpha);
    Geometry g = geometry();
    int first = firstArrowPressed_ ? PIC_ARROW_FACE_PRESSED : PIC_ARROW_FACE;
    int second = secondArrowPressed_ ? PIC_ARROW_FACE_PRESSED : PIC_ARROW_FACE;
    int thumbEnd = trunc(static_cast<float>(g.thumbPos) + thumbLength_);
    if (g.vertical) {
        // The same point as the track's start plus its length: 100 + 200 - 16 = 284 for the bar at
        // y 100, 16 by 200. The track is drawn in two pieces, before and behind the thumb, so it
        // does not show through a translucent thumb.
        int trackEnd = g.ay + g.h - g.w;
        if (g.thumbPos > g.trackStart)
            drawTexturedRectInternal(PIC_TRACK_V, g.ax, g.trackStart, g.ax + g.w, g.thumbPos);
        if (g.thumbPos < trackEnd)
            drawTexturedRectInternal(PIC_TRACK_V, g.ax, thumbEnd, g.ax + g.w, trackEnd);
        drawTexturedRectInternal(first, g.ax, g.ay, g.ax + g.w, g.ay + g.w);
        drawTexturedRectInternal(second, g.ax, trackEnd, g.ax + g.w, g.ay + g.h);
        drawThumbVertical(g);
    } else {
        int trackEnd = g.ax + g.w - g.h;
        if (g.thumbPos > g.trackStart)
            drawTexturedRectInternal(PIC_TRACK_H, g.trackStart, g.ay, g.thumbPos, g.ay + g.h);
        if (g.thumbPos < trackEnd)
            drawTexturedRectInternal(PIC_TRACK_H, thumbEnd, g.ay, trackEnd, g.ay + g.h);
        drawTexturedRectInternal(first, g.ax, g.ay, g.ax + g.h, g.ay + g.h);
        drawTexturedRectInternal(second, trackEnd, g.ay, g.ax + g.w, g.ay + g.h);
        drawThumbHorizontal(g);
    }
}

void cScrollBar::paintForeground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    cPanel::paintForeground();
    Color hover = resolveColor(hoverColor_, hoverSchemeColor_);
    Color face = resolveColor(foreground_, foregroundScheme_);
    // Without a hover colour the parts keep their plain colour, and the fades have no visible
    // effect.
    auto partColor = [&](float amount) {
        if (hover.isEmpty())
            setDrawColor(face, alpha);
        else
            setDrawColorLerp(hover, face, amount, alpha);
    };
    Geometry g = geometry();
    int t = g.thickness;

    partColor(firstArrowFade_);
    // A pressed arrow's picture moves one pixel right and down inside its face, which itself stays
    // in place.
    int d = firstArrowPressed_ ? 1 : 0;
    drawTexturedRectInternal(g.vertical ? PIC_ARROW_UP : PIC_ARROW_LEFT, g.ax + d, g.ay + d, g.ax + t + d,
                             g.ay + t + d);

    partColor(secondArrowFade_);
    d = secondArrowPressed_ ? 1 : 0;
    int x0 = g.vertical ? g.ax : g.ax + g.w - g.h;
    int y0 = g.vertical ? g.ay + g.h - g.w : g.ay;
    drawTexturedRectInternal(g.vertical ? PIC_ARROW_DOWN : PIC_ARROW_RIGHT, x0 + d, y0 + d, x0 + t + d,
                             y0 + t + d);

    partColor(thumbFade_);
    // The grip is centred on the thumb by its untruncated length. A thumb of 42 at 179 has its
    // middle at 200, so the 16 pixel grip runs from 192 to 208, even where it is longer than the
    // thumb.
    float along = static_cast<float>(g.thumbPos) + thumbLength_ * 0.5f;
    float cx = g.vertical ? static_cast<float>(g.ax) + static_cast<float>(g.w) * 0.5f : along;
    float cy = g.vertical ? along : static_cast<float>(g.ay) + static_cast<float>(g.h) * 0.5f;
    float half = static_cast<float>(GRIP_SIZE) * 0.5f;
    drawTexturedRectInternal(g.vertical ? PIC_GRIP_V : PIC_GRIP_H, trunc(cx - half), trunc(cy - half),
                             trunc(cx + half), trunc(cy + half));
}

}  // namespace wdg
