#include "cWidget.h"
#include "cPaintCache.h"

#include "host.h"

namespace wdg {

// Starts above 0, the stamp of nothing kept yet.
uint64_t cWidget::treeEpoch_ = 1;
uint64_t cWidget::inputEpoch_ = 1;
bool cWidget::cachingEnabled_ = true;

IWidget* cWidget::getParent()
{
    return parent_;
}

bool cWidget::isAncestorOrSelf(cWidget* widget)
{
    // Parents are only ever toolkit widgets or foreign objects, and cycles are refused, so
    // this walk ends.
    for (cWidget* w = widget; w; w = w->parentWidget_)
        if (w == this)
            return true;
    return false;
}

void cWidget::setParent(IWidget* parent)
{
    markPaintDirty();
    if (!parent) {
        g_host.Con_PrintDiagnostic("WDG: setParent(NULL), ignored\n");
        return;
    }
    cWidget* newParent = dynamic_cast<cWidget*>(parent);
    if (!newParent) {
        g_host.Con_PrintDiagnostic("WDG: setParent failed, cannot cast from IWidget to cWidget\n");
        return;
    }
    cWidget* oldParent = parentWidget_;
    if (oldParent == newParent)
        return;
    // A widget under itself would make painting, updating and destroying endless.
    if (isAncestorOrSelf(newParent)) {
        g_host.Con_PrintDiagnostic("WDG: setParent failed, the parent is the widget itself or one of its children\n");
        return;
    }
    // The new list's node comes first: without it the widget stays where it was, in its old
    // parent's list, rather than pointing at a parent that does not hold it.
    if (!newParent->children_.addUnique(static_cast<IWidget*>(this))) {
        g_host.Com_ReportError(0, "cWidget::setParent - out of memory");
        return;
    }
    if (oldParent)
        oldParent->children_.remove(static_cast<IWidget*>(this));
    parent_ = parent;
    parentWidget_ = newParent;
    treeChanged();
}

bool cWidget::isVisible()
{
    return visible_;
}

void cWidget::setVisible(bool visible)
{
    markPaintDirty();
    visible_ = visible;
    treeChanged();
}

void cWidget::paintForeground()
{
    for (int i = 0; i < children_.count(); ++i) {
        IWidget* child = static_cast<IWidget*>(children_.get(i));
        if (child->isVisible())
            child->paintForeground();
    }
}

void cWidget::paintBackground()
{
    for (int i = 0; i < children_.count(); ++i) {
        IWidget* child = static_cast<IWidget*>(children_.get(i));
        if (child->isVisible())
            child->paintBackground();
    }
}

void cWidget::update(float frameTime)
{
    for (int i = 0; i < children_.count(); ++i)
        static_cast<IWidget*>(children_.get(i))->update(frameTime);
}

void cWidget::paintChildren()
{
    for (int i = 0; i < children_.count(); ++i) {
        IWidget* child = static_cast<IWidget*>(children_.get(i));
        if (child->isVisible()) {
            child->paintBackground();
            child->paintForeground();
        }
    }
}

cWidget::~cWidget()
{
    treeChanged();
    if (parentWidget_)
        parentWidget_->children_.remove(static_cast<IWidget*>(this));
    parent_ = nullptr;
    parentWidget_ = nullptr;
    // Each child is taken out of the list before it is deleted, so its own destructor does not
    // disturb this walk; children that are not toolkit widgets are only dropped from the list.
    while (children_.count() > 0) {
        IWidget* child = static_cast<IWidget*>(children_.get(0));
        children_.remove(child);
        if (cWidget* widget = dynamic_cast<cWidget*>(child)) {
            widget->parent_ = nullptr;
            widget->parentWidget_ = nullptr;
            delete widget;
        }
    }
}

bool cWidget::isVisibleInTree()
{
    return parentWidget_ ? visible_ && parentWidget_->isVisibleInTree() : visible_;
}

bool cWidget::isInteractive()
{
    return parentWidget_ ? visible_ && parentWidget_->isInteractive() : visible_;
}

}  // namespace wdg
