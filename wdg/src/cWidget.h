// The base of every widget and of the viewport: a visible flag, a parent and owned children.
#ifndef WDG_CWIDGET_H
#define WDG_CWIDGET_H

#include "cPaintCache.h"
#include "cPtrList.h"
#include "wdg.h"

namespace wdg {

class cPanel;

class cWidget : public IWidget {
public:
    cWidget() = default;
    cWidget(const cWidget&) = delete;
    cWidget& operator=(const cWidget&) = delete;

    IWidget* getParent() override;                // IWidget::getParent
    void setParent(IWidget* parent) override;     // IWidget::setParent
    bool isVisible() override;                    // IWidget::isVisible
    void setVisible(bool visible) override;       // IWidget::setVisible
    void paintForeground() override;              // IWidget::paintForeground: visible children
    void paintBackground() override;              // IWidget::paintBackground: visible children
    void update(float frameTime) override;        // IWidget::update: every child

    // Leaves the parent, then deletes every child that is a toolkit widget.
    virtual ~cWidget();
    // Visible, and so is every ancestor up to the first one that is not a toolkit widget.
    virtual bool isVisibleInTree();
    // Whether the widget takes input: for a plain widget, the same rule as isVisibleInTree.
    virtual bool isInteractive();

    // Background pass then foreground pass of each visible child, in list order.
    void paintChildren();
    const cPtrList& children() const { return children_; }
    // The widget as a panel, or null for a widget that is no panel.
    virtual cPanel* asPanel() { return nullptr; }
    // The parent when it is a toolkit widget, else null.
    cWidget* parentWidget() const { return parentWidget_; }
    // Whether this widget is the given one or one of its toolkit ancestors.
    bool isAncestorOrSelf(cWidget* widget);

    // What panels work out from their line of ancestors (absolute position, effective alpha,
    // showing and taking input) is kept until anything it is worked out from changes: a
    // parent, a visibility, a show state, an alpha, a position, flags or a caption height of
    // any widget. Every such change calls treeChanged(), which makes every kept answer stale.
    static void treeChanged()
    {
        ++treeEpoch_;
        markPaintDirty();
    }
    static uint64_t treeEpoch() { return treeEpoch_; }
    // The same for a panel's hover or tab highlight, which nothing worked out from the
    // ancestors reads: only what a pointer move looks at (the viewport's packed boxes).
    static void inputChanged()
    {
        ++inputEpoch_;
        markPaintDirty();
    }
    static uint64_t inputEpoch() { return inputEpoch_; }
    // Whether kept answers are used at all; off, every answer is worked out afresh, as a check
    // that keeping them changes nothing.
    static bool cachingEnabled() { return cachingEnabled_; }
    static void setCachingEnabled(bool enabled)
    {
        cachingEnabled_ = enabled;
        treeChanged();
    }

protected:
    bool visible_ = true;
    IWidget* parent_ = nullptr;
    // parent_ seen as a toolkit widget, found once when the parent is set: the paint, update
    // and dispatch paths climb the tree all the time.
    cWidget* parentWidget_ = nullptr;
    cPtrList children_;

private:
    static uint64_t treeEpoch_;
    static uint64_t inputEpoch_;
    static bool cachingEnabled_;
};

}  // namespace wdg

#endif
