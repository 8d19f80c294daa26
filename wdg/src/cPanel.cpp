/*
 * Gives every panel its place, colours, caption, fade, focus and ownership links, and draws its
 * background and foreground. Answers that depend on the ancestors, such as absolute position,
 * effective alpha or being interactive, go through treeState, which asks the parent in turn and
 * keeps the result for one tree epoch; code that moves, resizes, shows or fades a panel calls
 * treeChanged so those results are worked out anew. update drives the fades started by fadeIn and
 * fadeOut and ends them through setVisible. Parts a panel makes for itself, such as the close
 * button, are tied to it by adopt and untied by leaveOwner, which tells the owner through
 * onChildDestroyed.
 */
#include "cPanel.h"
#include "cPaintCache.h"

#include <cmath>

#include "cActionSignal.h"
#include "cColorSchemeManager.h"
#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "metrics.h"

namespace wdg {

// Texture scales and offsets this close to the identity draw the texture plainly.
static const float IDENTITY_TOLERANCE = 0.001f;

Color resolveColor(Color fallback, int scheme)
{
    // Only a real scheme index reaches the viewport, so a plain colour can be resolved without
    // one. The scheme is looked up anew at each call, and nothing is stored in the panel.
    if (scheme == SC_NONE)
        return fallback;
    return g_viewport->getColorSchemeManager()->getColor(static_cast<eSchemeColor>(scheme));
}

void cPanel::setPairColor(Color fallback, int scheme, float alpha)
{
    setDrawColor(resolveColor(fallback, scheme), alpha);
}

// g_viewport must be set before any panel is made, since the body uses it at once. The caption
// height is set in the initialiser list because setFlags sizes and places the close button from
// it.
cPanel::cPanel(int flags, int x, int y, int w, int h)
    : width_(w), height_(h), x_(x), y_(y), captionHeight_(static_cast<int>(sy(20))), viewport_(g_viewport)
{
    // Registered before the flags make a close button, so owners come before what they own.
    viewport_->registerPanel(this);
    setFlags(flags);
}

// Undoes the links in both directions: the viewport's register, the owner above and the owned
// parts below.
cPanel::~cPanel()
{
    if (caption_)
        g_host.Mem_FreeString(&caption_);
    // The cast gives null for a signal that is not the toolkit's own class, and deleting null does
    // nothing, so signals the host implements itself are left alone.
    for (int i = 0; i < signals_.count(); ++i)
        delete dynamic_cast<cActionSignal*>(static_cast<IActionSignal*>(signals_.get(i)));
    signals_.clear();
    viewport_->unregisterPanel(this);
    leaveOwner();
    // Owned panels are not destroyed here, only cut loose. With owner_ null their own leaveOwner
    // returns at once instead of reaching into this destroyed panel.
    for (int i = 0; i < owned_.count(); ++i)
        static_cast<cPanel*>(owned_.get(i))->owner_ = nullptr;
    owned_.clear();
}

// Makes a panel a part of this one: listed in owned_ and placed under this widget. After false the
// caller must treat the part as gone and not touch it.
bool cPanel::adopt(cPanel* made)
{
    // Set before anything can fail, so that destroying the part finds its owner and reports back
    // through leaveOwner.
    made->owner_ = this;
    if (owned_.addUnique(made)) {
        made->setParent(getWidget());
        // The parent is read back to learn whether the placing worked; being listed alone is not
        // enough.
        if (made->getParent() == getWidget())
            return true;
    }
    // A part that cannot be listed or placed is not kept half made: it goes at once, and the
    // owner forgets it as it forgets any destroyed part.
    viewport_->destroyPanel(made);
    return false;
}

// Cuts the link to the owner from the part's side. owner_ is cleared first, so a second call does
// nothing.
void cPanel::leaveOwner()
{
    cPanel* owner = owner_;
    if (!owner)
        return;
    owner_ = nullptr;
    owner->owned_.remove(this);
    // When this runs from the destructor, the derived parts of this panel are already gone, so the
    // owner should use the pointer for comparing and not call into it.
    owner->onChildDestroyed(this);
}

// Starts with the panel itself, so its own pending destruction counts as well as that of any panel
// above it.
bool cPanel::isDestroyPendingInTree()
{
    for (cPanel* p = this; p; p = p->parentPanel())
        if (p->destroyPending_)
            return true;
    return false;
}

IWidget* cPanel::getWidget() { return static_cast<cWidget*>(this); }
int cPanel::getWidth() { return width_; }
void cPanel::setWidth(int width)
{
    width_ = width;
    treeChanged();
}

int cPanel::getHeight() { return height_; }
void cPanel::setHeight(int height)
{
    height_ = height;
    treeChanged();
}

int cPanel::getX() { return x_; }
void cPanel::setX(int x)
{
    markPaintDirty();
    x_ = x;
    treeChanged();
}

int cPanel::getY() { return y_; }
void cPanel::setY(int y)
{
    markPaintDirty();
    y_ = y;
    treeChanged();
}


// Returns the answers that depend on the ancestors, refreshed when the epoch has moved on. Each
// compute function asks the parent's public getter, which refreshes the parent the same way, so
// with caching on, siblings share one refresh of their parent per epoch.
const cPanel::TreeState& cPanel::treeState()
{
    uint64_t epoch = treeEpoch();
    if (tree_.epoch != epoch) {
        tree_.absoluteX = computeAbsoluteX();
        tree_.absoluteY = computeAbsoluteY();
        tree_.effectiveAlpha = computeEffectiveAlpha();
        tree_.showingInTree = computeShowingInTree();
        tree_.interactive = computeInteractive();
        tree_.visibleInTree = computeVisibleInTree();
        // Only now: the parents' answers above may have moved the epoch on (never, but a
        // stamp taken before would then claim answers from a tree that no longer is).
        tree_.epoch = epoch == treeEpoch() && cachingEnabled() ? epoch : 0;
    }
    return tree_;
}

int cPanel::computeAbsoluteX()
{
    cPanel* parent = parentPanel();
    return parent ? x_ + parent->getAbsoluteX() : x_;
}

// A captioned parent places its children below its caption bar. With y_ 5, a parent at absolute y
// 50 and a caption of 20, the result is 75; a negative y_ reaches up into the bar, which is how
// the close button gets there.
int cPanel::computeAbsoluteY()
{
    cPanel* parent = parentPanel();
    if (!parent)
        return y_;
    int caption = (parent->flags_ & WDG_PANEL_CAPTION) ? parent->captionHeight_ : 0;
    return y_ + caption + parent->getAbsoluteY();
}

int cPanel::getAbsoluteX() { return treeState().absoluteX; }
int cPanel::getAbsoluteY() { return treeState().absoluteY; }

Color cPanel::getBackgroundColor() { return background_; }
void cPanel::setBackgroundColor(Color colour) { markPaintDirty(); background_ = colour; }
Color cPanel::getForegroundColor() { return foreground_; }
void cPanel::setForegroundColor(Color colour) { markPaintDirty(); foreground_ = colour; }
int cPanel::getBackgroundSchemeColor() { return backgroundScheme_; }
void cPanel::setBackgroundSchemeColor(int index) { markPaintDirty(); backgroundScheme_ = index; }
int cPanel::getForegroundSchemeColor() { return foregroundScheme_; }
void cPanel::setForegroundSchemeColor(int index) { markPaintDirty(); foregroundScheme_ = index; }

// Alphas multiply down the tree: a panel at 0.5 inside a parent at 0.5 is drawn at 0.25.
float cPanel::computeEffectiveAlpha()
{
    cPanel* parent = parentPanel();
    return parent ? alpha_ * parent->getEffectiveAlpha() : alpha_;
}

float cPanel::getEffectiveAlpha() { return treeState().effectiveAlpha; }

float cPanel::getAlpha() { return alpha_; }
float cPanel::getFadeSpeed() { return fadeSpeed_; }
void cPanel::setFadeSpeed(float speed) { markPaintDirty(); fadeSpeed_ = speed; }
// A panel fading out already counts as not showing, although its alpha may still be well above 0.
bool cPanel::isShowing() { return showState_ == SHOWN || showState_ == FADING_IN; }
bool cPanel::hasFocus() { return hasFocus_; }
Texture cPanel::getTexture() { return texture_; }
void cPanel::setTexture(Texture texture) { markPaintDirty(); texture_ = texture; }
int cPanel::getFlags() { return flags_; }

// Stores the flags and brings the close button in line with them. The button exists only while
// both the caption and the close button flag are set; dropping either one destroys it.
void cPanel::setFlags(int flags)
{
    markPaintDirty();
    flags_ = flags;
    // The caption flag shifts the children's absolute y, so their kept positions are out of date
    // too.
    treeChanged();
    const int closable = WDG_PANEL_CAPTION | WDG_PANEL_CLOSE_BUTTON;
    if ((flags & closable) == closable) {
        // At most one close button: an existing one stays where it is.
        if (closeButton_)
            return;
        int ch = captionHeight_;
        int size = ch - static_cast<int>(sy(6));
        // Placed from the width and caption height of this moment. With a scale of 1 and a caption
        // of 20 the button is 14 square, at x width - 16 and y -17; the caption offset of 20 then
        // puts it 3 below the panel's top edge.
        closeButton_ = viewport_->createButton(width_ - ch + static_cast<int>(sy(4)),
                                               static_cast<int>(sy(3)) - ch, size, size);
        if (closeButton_) {
            // Both pointers are set before adopt: if adopt fails it destroys the button, and
            // onChildDestroyed recognises it by closePanel_ to clear the two.
            closePanel_ = static_cast<cPanel*>(closeButton_->getPanel());
            if (adopt(closePanel_))
                closeButton_->setSkinned(true);
        }
    } else if (closeButton_) {
        cPanel* button = closePanel_;
        viewport_->destroyPanel(button);  // forgets it through onChildDestroyed
    }
}

Color cPanel::getBorderColor() { return border_; }
void cPanel::setBorderColor(Color colour) { markPaintDirty(); border_ = colour; }
int cPanel::getBorderSchemeColor() { return borderScheme_; }
void cPanel::setBorderSchemeColor(int index) { markPaintDirty(); borderScheme_ = index; }
Font cPanel::getFont() { return font_; }
void cPanel::setFont(Font font) { markPaintDirty(); font_ = font; }
const char* cPanel::getCaption() { return caption_; }

// Null removes the caption. Other text is translated before it is copied, so getCaption returns
// the translated text and not what was passed in.
void cPanel::setCaption(const char* text)
{
    markPaintDirty();
    // Copied before the old copy is freed: the text may be the stored caption itself.
    char* copy = text ? g_host.Mem_CopyString(g_host.Lang_Translate(text)) : nullptr;
    if (text && !copy)
        return;  // refused: the old caption stays
    if (caption_)
        g_host.Mem_FreeString(&caption_);
    caption_ = copy;
}

int cPanel::getCaptionHeight() { return captionHeight_; }
void cPanel::setCaptionHeight(int height)
{
    markPaintDirty();
    captionHeight_ = height;
    treeChanged();
}

Color cPanel::getCaptionColor() { return captionColor_; }
void cPanel::setCaptionColor(Color colour) { markPaintDirty(); captionColor_ = colour; }
int cPanel::getCaptionSchemeColor() { return captionScheme_; }
void cPanel::setCaptionSchemeColor(int index) { markPaintDirty(); captionScheme_ = index; }
bool cPanel::isTabHighlighted() { return tabHighlighted_; }
void cPanel::setTabHighlighted(bool highlighted)
{
    markPaintDirty();
    // The input state is reported as changed only when the value really flips, while the painting
    // is marked dirty either way.
    if (tabHighlighted_ != highlighted)
        inputChanged();
    tabHighlighted_ = highlighted;
}

Color cPanel::getTabModeColor() { return tabModeColor_; }
void cPanel::setTabModeColor(Color colour) { markPaintDirty(); tabModeColor_ = colour; }
int cPanel::getTabModeSchemeColor() { return tabModeScheme_; }
void cPanel::setTabModeSchemeColor(int index) { markPaintDirty(); tabModeScheme_ = index; }
IButton* cPanel::getCloseButton() { return closeButton_; }
int cPanel::getUserValue() { return userValue_; }
void cPanel::setUserValue(int value) { markPaintDirty(); userValue_ = value; }

// Only starts the fade; update raises the alpha. The alpha stays where it is, so a panel caught
// halfway through fading out comes back from that point instead of jumping.
void cPanel::fadeIn()
{
    markPaintDirty();
    visible_ = true;
    showState_ = FADING_IN;
    treeChanged();
}

// visible_ stays true until update has brought the alpha down to 0 and calls setVisible(false), so
// the panel can still be seen while it fades.
void cPanel::fadeOut()
{
    markPaintDirty();
    showState_ = FADING_OUT;
    treeChanged();
}

bool cPanel::addActionSignal(IActionSignal* signal)
{
    markPaintDirty();
    if (signals_.addUnique(signal))
        return true;
    // The host hands the signal over with this call and cannot delete it itself: one of the
    // toolkit's that finds no room goes at once.
    delete dynamic_cast<cActionSignal*>(signal);
    return false;
}

// Once off the list, the signal is no longer reached by the destructor, so nothing here deletes
// it.
bool cPanel::removeActionSignal(IActionSignal* signal)
{
    markPaintDirty();
    return signals_.remove(signal);
}

// All four values must be near the identity for the plain draw. A scale of 1.0005 with no offset
// still counts as plain; a scale of 1.01 on one axis is enough for the scaled one.
void cPanel::updateTextureTransformed()
{
    textureTransformed_ = !(std::fabs(textureScaleU_ - 1.0f) < IDENTITY_TOLERANCE &&
                            std::fabs(textureScaleV_ - 1.0f) < IDENTITY_TOLERANCE &&
                            std::fabs(textureOffsetU_) < IDENTITY_TOLERANCE &&
                            std::fabs(textureOffsetV_) < IDENTITY_TOLERANCE);
}

void cPanel::setTextureScale(float u, float v)
{
    markPaintDirty();
    textureScaleU_ = u;
    textureScaleV_ = v;
    updateTextureTransformed();
}

void cPanel::setTextureOffset(float u, float v)
{
    markPaintDirty();
    textureOffsetU_ = u;
    textureOffsetV_ = v;
    updateTextureTransformed();
}

bool cPanel::acceptsInput() { return true; }
int cPanel::getShowState() { return showState_; }
// A negative tab index keeps a panel out of the tab order even when tabStop_ is set.
bool cPanel::isTabStop() { return tabStop_ && tabIndex_ >= 0; }
int cPanel::getTabIndex() { return tabIndex_; }
bool cPanel::isHovered() { return hovered_; }
bool cPanel::isMouse1Held() { return mouse1Held_; }
bool cPanel::isMouse2Held() { return mouse2Held_; }

// Offers the event to the signals in list order and stops at the first that returns true.
bool cPanel::fireActionSignals(int event)
{
    // Checked again before each signal, since a handler may shorten the list, mark this panel or
    // an ancestor for destruction, or close the viewport.
    for (int i = 0; i < signals_.count() && !isDestroyPendingInTree() && !viewport_->isClosing(); ++i) {
        IActionSignal* signal = static_cast<IActionSignal*>(signals_.get(i));
        if (signal && fireActionSignal(signal, event))
            return true;
    }
    return false;
}

bool cPanel::computeShowingInTree()
{
    cPanel* parent = parentPanel();
    return parent ? isShowing() && parent->isShowingInTree() : isShowing();
}

bool cPanel::isShowingInTree() { return treeState().showingInTree; }

bool cPanel::consumesClicks() { return false; }
bool cPanel::wantsUnfocusedKeys() { return false; }
void cPanel::onMouse1Pressed(int, int) {}
void cPanel::onMouse1Released(int, int) {}
void cPanel::onMouse2Pressed(int, int) {}
void cPanel::onMouse2Released(int, int) {}
void cPanel::onMouse1Clicked() {}
void cPanel::onMouse2Clicked() {}
void cPanel::onMouse1DoubleClicked() {}
void cPanel::onMouse2DoubleClicked() {}
void cPanel::onMouseEntered() {}
void cPanel::onMouseLeft() {}
bool cPanel::onEscape() { return false; }
void cPanel::onScrollBarChanged(IScrollBar*, float) {}
void cPanel::onMouseMoved(int, int) {}
bool cPanel::onKeyPressed(int) { return false; }
bool cPanel::onKeyReleased(int) { return false; }
bool cPanel::onChar(int) { return false; }

bool cPanel::fireActionSignal(IActionSignal* signal, int event)
{
    return signal->fire(this, event, 0);
}

void cPanel::onFocusGained() {}
void cPanel::onFocusLost() {}

// Reached from leaveOwner. Clearing both pointers makes getCloseButton return null and lets
// setFlags make a new button later.
void cPanel::onChildDestroyed(cPanel* child)
{
    if (child == closePanel_) {
        closeButton_ = nullptr;
        closePanel_ = nullptr;
    }
}

// Ends any fade at once by setting the alpha to exactly 1 or 0. update uses it to finish a fade,
// which also removes any overshoot.
void cPanel::setVisible(bool visible)
{
    markPaintDirty();
    visible_ = visible;
    showState_ = visible ? SHOWN : HIDDEN;
    alpha_ = visible ? 1.0f : 0.0f;
    treeChanged();
}

void cPanel::update(float frameTime)
{
    if (showState_ == FADING_IN) {
        if (alpha_ < 1.0f) {
            alpha_ += frameTime * fadeSpeed_;
            treeChanged();
        }
        // Tested apart from the step above, so a fade that starts with the alpha already full
        // still ends in this update.
        if (alpha_ >= 1.0f)
            setVisible(true);
    } else if (showState_ == FADING_OUT) {
        if (alpha_ > 0.0f) {
            alpha_ -= frameTime * fadeSpeed_;
            treeChanged();
        }
        if (alpha_ <= 0.0f)
            setVisible(false);
    }
    // A panel that starts fading out, or whose ancestor does, loses its hover here without waiting
    // for the mouse to move.
    if (!isShowingInTree() && hovered_)
        clearHover();
    cWidget::update(frameTime);
}

// A panel fading in can already be used, one fading out cannot. The question goes to the parent
// widget rather than the parent panel, so widgets in between have their say; without a parent the
// answer is true.
bool cPanel::computeInteractive()
{
    if (!visible_ || showState_ == FADING_OUT || destroyPending_)
        return false;
    return parentWidget_ ? parentWidget_->isInteractive() : true;
}

bool cPanel::isInteractive() { return treeState().interactive; }

bool cPanel::computeVisibleInTree()
{
    // The base version is called by name, so no override that might answer from treeState is
    // entered while treeState is being filled.
    return cWidget::isVisibleInTree();
}

void cPanel::paintBackground()
{
    float a = getEffectiveAlpha();
    if (a < INVISIBLE_ALPHA)
        return;
    int x0 = getAbsoluteX();
    int y0 = getAbsoluteY();
    int h = height_;
    if (flags_ & WDG_PANEL_CAPTION) {
        setPairColor(captionColor_, captionScheme_, a);
        drawCaptionBar(x0, y0, x0 + width_, y0 + captionHeight_);
        // The body starts under the caption bar: with height 200 and a caption of 20 it covers the
        // lower 180.
        y0 += captionHeight_;
        h -= captionHeight_;
    }
    // Set after the caption bar, which used its own colour. A texture is drawn with this colour
    // current as well.
    setPairColor(background_, backgroundScheme_, a);
    if (!texture_.isValid()) {
        fillArea(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(width_), static_cast<float>(h));
    } else {
        g_host.R_SetBlendMode(texture_.blendMode);
        if (textureTransformed_)
            drawTexturedRectScaled(texture_, x0, y0, x0 + width_, y0 + h, textureScaleU_, textureScaleV_,
                                   textureOffsetU_, textureOffsetV_);
        else
            drawTexturedRect(texture_, x0, y0, x0 + width_, y0 + h);
        // Back to the default, so the texture's blend mode does not carry over to whatever is
        // drawn next.
        g_host.R_SetBlendMode(RE_BLENDMODE_DEFAULT);
    }
    cWidget::paintBackground();
}

void cPanel::paintTabCursorOutline(int absX, int absY, float alpha)
{
    if (acceptsInput() && isTabHighlighted() && viewport_->getTabCursor() == tabIndex_) {
        setPairColor(tabModeColor_, tabModeScheme_, alpha);
        drawOutline(absX, absY, absX + width_, absY + height_);
    }
}

// Moves an item's fade one step towards 1 while hovered, else towards 0, and stops exactly at the
// end: 0.95 with a step of 0.1 gives 1, not 1.05.
void cPanel::stepItemFade(float& fade, bool hovered, float delta)
{
    if (hovered) {
        if (fade < 1.0f) {
            fade += delta;
            if (fade > 1.0f)
                fade = 1.0f;
        }
    } else if (fade > 0.0f) {
        fade -= delta;
        if (fade < 0.0f)
            fade = 0.0f;
    }
}

void cPanel::drawCaptionText(int x0, int y0, int boxWidth, float alpha)
{
    if (!caption_ || !font_.isValid())
        return;
    float th = 0.0f;
    // Only the height is wanted, so the width pointer is null. boxWidth affects this measurement
    // alone; drawString is not given it.
    measureStringInBox(font_, static_cast<float>(boxWidth), caption_, nullptr, &th);
    setPairColor(foreground_, foregroundScheme_, alpha);
    // The factor 0.4 sets the text a little above the middle: a caption of 20 and text 10 high
    // leave 4 above it and 6 below.
    drawString(font_, static_cast<float>(x0) + sx(8),
               static_cast<float>(y0) + (static_cast<float>(captionHeight_) - th) * 0.4f, caption_);
}

void cPanel::paintForeground()
{
    float a = getEffectiveAlpha();
    if (a < INVISIBLE_ALPHA)
        return;
    int x0 = getAbsoluteX();
    int y0 = getAbsoluteY();
    bool captioned = flags_ & WDG_PANEL_CAPTION;
    if (flags_ & WDG_PANEL_FRAME) {
        if (captioned) {
            drawCaptionText(x0, y0, width_ - static_cast<int>(sx(28)), a);
            // Set after the caption text, which leaves the foreground colour current.
            setPairColor(border_, borderScheme_, a);
            drawFrameWithCaption(captionHeight_, x0, y0, x0 + width_, y0 + height_);
        } else {
            setPairColor(border_, borderScheme_, a);
            drawFrame(x0, y0, x0 + width_, y0 + height_);
        }
    }
    if (flags_ & WDG_PANEL_OUTLINE) {
        if (captioned)
            drawCaptionText(x0, y0, width_ - 2, a);
        setPairColor(border_, borderScheme_, a);
        // The outline lies one unit outside the panel on each side: a panel of 100 by 50 at 10, 10
        // is outlined from 9, 9 to 111, 61.
        drawOutline(x0 - 1, y0 - 1, x0 + width_ + 1, y0 + height_ + 1);
    }
    cWidget::paintForeground();
}

void cPanel::clearHover()
{
    if (!hovered_)
        return;
    inputChanged();
    // Cleared before onMouseLeft, so the handler already sees the panel as not hovered and a
    // nested clearHover returns at once.
    hovered_ = false;
    onMouseLeft();
}

// The flag is set before the handler runs, so hasFocus is already true inside it. Gaining focus
// twice calls onFocusGained only once; loseFocus mirrors this.
void cPanel::gainFocus()
{
    bool had = hasFocus_;
    hasFocus_ = true;
    if (!had)
        onFocusGained();
}

void cPanel::loseFocus()
{
    bool had = hasFocus_;
    hasFocus_ = false;
    if (had)
        onFocusLost();
}

}  // namespace wdg
