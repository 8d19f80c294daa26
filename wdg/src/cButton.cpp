/*
 * Turns pointer and key input into a small set of flags, and paints a button face, hover image and
 * caption or glyph from them. The mouse and key handlers set highlighted_ and pressed_, update
 * moves hoverFade_ according to highlighted_, and the two paint methods read the flags and the
 * fade. In tone mode the user value picks a pair from keyCodes, and releasing a matching key runs
 * onMouse1Clicked for the sound and then fires the action signals itself. A disabled button takes
 * no new highlight or press from the pointer, but leaving and releasing still clear the flags, so
 * neither can stick.
 */
#include "cButton.h"
#include "cPaintCache.h"

#include <cmath>

#include "baselib.h"
#include "cViewport.h"
#include "draw.h"
#include "host.h"
#include "metrics.h"

namespace wdg {


// Atlas pictures of a skinned button.
enum { PIC_FACE = 0, PIC_FACE_PRESSED = 1, PIC_GLYPH = 2 };

// The keypad: user value v (1..12) answers keyCodes[v - 1][0] (its character) and
// keyCodes[v - 1][1] (the host's second code) and plays "wdg/tone<v - 1>.wav".
static const int TONE_KEYS = 12;
// User value 11, for example, reads entry 10: it answers '0' and 160-series code 170, and its
// sound is "wdg/tone10.wav". The order of the rows therefore fixes both the key and the tone
// number.
static const int keyCodes[TONE_KEYS][2] = {
    {'7', 160}, {'8', 161}, {'9', 162}, {'4', 163}, {'5', 164}, {'6', 165},
    {'1', 166}, {'2', 167}, {'3', 168}, {'-', 176}, {'0', 170}, {'=', 172},
};

// The foreground pair set here colours the button's face, not its caption; the caption takes its
// colour in paintForeground from the hover text pair and the fade.
cButton::cButton(int x, int y, int w, int h) : cLabel(x, y, w, h)
{
    tabIndex_ = viewport_->takeTabIndex();
    tabStop_ = true;
    horizontalAlignment_ = ALIGN_CENTER;
    foreground_ = Color(255, 255, 255, 255);
    foregroundScheme_ = SC_FOREGROUND;
}

IWidget* cButton::getWidget() { return cLabel::getWidget(); }
IPanel* cButton::getPanel() { return this; }
ILabel* cButton::getLabel() { return this; }
Texture cButton::getHoverTexture() { return hoverTexture_; }
void cButton::setHoverTexture(Texture texture) { markPaintDirty(); hoverTexture_ = texture; }
bool cButton::isHighlighted() { return highlighted_; }
void cButton::setHighlighted(bool highlighted) { markPaintDirty(); highlighted_ = highlighted; }
bool cButton::isPressed() { return pressed_; }
void cButton::setPressed(bool pressed) { markPaintDirty(); pressed_ = pressed; }
bool cButton::isEnabled() { return enabled_; }
void cButton::setEnabled(bool enabled) { markPaintDirty(); enabled_ = enabled; }
bool cButton::isSkinned() { return skinned_; }
void cButton::setSkinned(bool skinned) { markPaintDirty(); skinned_ = skinned; }
bool cButton::isToneMode() { return toneMode_; }
void cButton::setToneMode(bool toneMode) { markPaintDirty(); toneMode_ = toneMode; }
Color cButton::getHoverTextColor() { return hoverTextColor_; }
void cButton::setHoverTextColor(Color colour) { markPaintDirty(); hoverTextColor_ = colour; }
eSchemeColor cButton::getHoverTextSchemeColor() { return hoverTextScheme_; }
void cButton::setHoverTextSchemeColor(eSchemeColor index) { markPaintDirty(); hoverTextScheme_ = index; }

bool cButton::acceptsInput() { return enabled_; }
bool cButton::consumesClicks() { return enabled_; }
// A user value of 0 or less names no keypad key, so such a button does not ask for keys while
// unfocused.
bool cButton::wantsUnfocusedKeys() { return enabled_ && toneMode_ && userValue_ > 0; }

void cButton::onMouseEntered()
{
    if (enabled_)
        highlighted_ = true;
}

void cButton::onMouseLeft()
{
    highlighted_ = false;
}

void cButton::onMouse1Pressed(int, int)
{
    if (enabled_)
        pressed_ = true;
}

void cButton::onMouse1Released(int, int)
{
    pressed_ = false;
}

void cButton::onMouse1Clicked()
{
    if (!enabled_)
        return;
    // Tone mode returns before the ordinary click sound, so a user value outside 1 to 12 stays
    // silent.
    if (toneMode_) {
        // Only the twelve registered tones are played.
        if (userValue_ >= 1 && userValue_ <= TONE_KEYS)
            g_host.S_PlayInterfaceSound(va("wdg/tone%i.wav", userValue_ - 1), 0.65f, 1.0f);
        return;
    }
    g_host.S_PlayInterfaceSound(skinned_ ? "wdg/click1.wav" : "wdg/click3.wav", 1.0f, 1.0f);
}

bool cButton::isToneKey(int key)
{
    // This range test must come before the table lookup, since the user value minus one is used
    // directly as the index.
    if (userValue_ < 1 || userValue_ > TONE_KEYS)
        return false;
    const int* codes = keyCodes[userValue_ - 1];
    return key == codes[0] || key == codes[1];
}

bool cButton::onKeyPressed(int key)
{
    if (!enabled_ || !toneMode_ || userValue_ <= 0)
        return false;
    // A matching key sets pressed_, but the flag may also be set already, by the mouse or by an
    // earlier key. While it is set, the method reports the key as handled whichever key it is.
    if (isToneKey(key))
        pressed_ = true;
    if (!pressed_)
        return false;
    highlighted_ = true;
    return true;
}

bool cButton::onKeyReleased(int key)
{
    if (!enabled_ || !toneMode_ || !isToneKey(key))
        return false;
    // Both flags are cleared before the sound and the signals, so a listener that asks isPressed
    // during the signal already gets false.
    highlighted_ = false;
    pressed_ = false;
    onMouse1Clicked();
    fireActionSignals(178);
    return true;
}

bool cButton::fireActionSignal(IActionSignal* signal, int event)
{
    return signal->fire(this, event, userValue_);
}

void cButton::update(float frameTime)
{
    {
        // The inner block ends the watch's life right after the fade step, so it spans the change
        // to hoverFade_ and nothing that cLabel::update does.
        PaintWatch<float> watch(hoverFade_);
        stepHoverFade(hoverFade_, highlighted_, frameTime);
    }
    cLabel::update(frameTime);
}

void cButton::paintBackground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int absX = getAbsoluteX();
    int absY = getAbsoluteY();
    int right = absX + width_;
    int bottom = absY + height_;
    Color face = resolveColor(foreground_, foregroundScheme_);
    // An empty face colour skips the face alone; the hover image below can still be drawn. A
    // skinned button uses the atlas even when texture_ is valid, and a button with neither gets a
    // flat fill that looks the same pressed or not.
    if (!face.isEmpty()) {
        setDrawColor(face, alpha);
        if (skinned_) {
            drawTexturedRectInternal(pressed_ ? PIC_FACE_PRESSED : PIC_FACE, absX, absY, right, bottom);
        } else if (!texture_.isValid()) {
            fillRect(absX, absY, right, bottom);
        } else {
            g_host.R_SetBlendMode(texture_.blendMode);
            drawHalfTexture(pressed_, texture_, absX, absY, right, bottom);
            g_host.R_SetBlendMode(RE_BLENDMODE_DEFAULT);
        }
    }
    // The hover image is tinted with the background pair. Its strength is the fade times the
    // button's alpha: a fade of 0.5 on a button at 0.8 gives 0.4. The blend mode is put back
    // afterwards so that later drawing is not affected.
    if (hoverFade_ > INVISIBLE_ALPHA && hoverTexture_.isValid()) {
        Color tint = resolveColor(background_, backgroundScheme_);
        tint.a = 254;
        setDrawColor(tint, hoverFade_ * alpha);
        g_host.R_SetBlendMode(hoverTexture_.blendMode);
        drawTexturedRect(hoverTexture_, absX, absY, right, bottom);
        g_host.R_SetBlendMode(RE_BLENDMODE_DEFAULT);
    }
    cWidget::paintBackground();
}

void cButton::paintForeground()
{
    float alpha = getEffectiveAlpha();
    if (alpha < INVISIBLE_ALPHA)
        return;
    int absX = getAbsoluteX();
    int absY = getAbsoluteY();
    // The caption wins over the glyph: a skinned button shows the atlas glyph when it has no text
    // or no valid font.
    if (text_ && font_.isValid()) {
        setHoverTextDrawColor(hoverTextColor_, hoverTextScheme_, hoverFade_, alpha);
        // Padding is taken from both sides: a width of 100 with padding 4 leaves a 92 pixel box.
        // Measuring with the same width as drawing keeps the height right for wrapped text.
        int boxW = width_ - 2 * padding_;
        float textH = 0.0f;
        measureStringInBox(font_, static_cast<float>(boxW), text_, nullptr, &textH);
        float y = textY(absY, textH);
        if (pressed_) {
            absX += 1;
            y += 1.0f;
        }
        drawStringInBox(font_, static_cast<float>(absX + padding_), y, static_cast<float>(boxW), text_,
                        horizontalAlignment_, -1);
    } else if (skinned_) {
        int s = static_cast<int>(sy(16));
        // Centres the square: with absX 100, width 40 and s 16, x0 is 100 + 24 * 0.5 = 112. A
        // pressed button moves the glyph one pixel right and down.
        int x0 = static_cast<int>(static_cast<float>(absX) + static_cast<float>(width_ - s) * 0.5f);
        int y0 = static_cast<int>(static_cast<float>(absY) + static_cast<float>(height_ - s) * 0.5f);
        if (pressed_) {
            ++x0;
            ++y0;
        }
        setDrawColor(Color(0, 0, 0, 255), alpha);
        drawTexturedRectInternal(PIC_GLYPH, x0, y0, x0 + s, y0 + s);
    }
    paintTabCursorOutline(absX, absY, alpha);
    cPanel::paintForeground();
}

}  // namespace wdg
