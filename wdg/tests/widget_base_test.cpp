/*
 * Covers the base that the other widgets stand on: the pointer list, the widget tree built with
 * it, and the action signal that wraps a callback. A cWidget keeps its children in a list and
 * deletes them in its destructor, so the tests put roots on the stack and children on the heap.
 * Painting, updating and destruction run from parent to child, and Probe writes each step to a
 * shared log whose order is then compared. List nodes come from the host's allocator, which lets
 * the tests count them and make an allocation fail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cActionSignal.h"
#include "cPtrList.h"
#include "cWidget.h"
#include "wdg_testhost.h"

using namespace wdg;
using testing::ElementsAre;

namespace {

class PtrList : public testhost::WdgFixture {};

TEST_F(PtrList, AddUniqueRemoveAndGet)
{
    // Never given values: the list stores and compares addresses and does not look behind them.
    int a, b, c;
    const int before = host.liveBlocks();
    cPtrList list;
    EXPECT_EQ(list.get(0), nullptr);
    EXPECT_FALSE(list.remove(&a));
    EXPECT_TRUE(list.addUnique(&a));
    EXPECT_TRUE(list.addUnique(&b));
    // True means that the element is in the list, not that a node was added; false is left for a
    // failed allocation.
    EXPECT_TRUE(list.addUnique(&a));  // already there: not inserted again
    EXPECT_TRUE(list.addUnique(&c));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.get(-1), nullptr);
    EXPECT_EQ(list.get(3), nullptr);
    EXPECT_EQ(list.get(2), &c);
    EXPECT_EQ(list.get(0), &a);
    EXPECT_EQ(list.get(1), &b);

    EXPECT_TRUE(list.remove(&b));
    EXPECT_FALSE(list.remove(&b));
    EXPECT_FALSE(list.remove(nullptr));
    EXPECT_EQ(list.get(1), &c);
    // Three nodes were allocated, as the repeated &a took none, and removing &b gave one back.
    EXPECT_EQ(host.liveBlocks(), before + 2);
    for (const std::string& call : host.callsOf({"Mem_AllocTagged"}))
        EXPECT_EQ(call, "Mem_AllocTagged(12,16,0,0)");

    // Null is never searched for: each one appends a node.
    list.addUnique(nullptr);
    list.addUnique(nullptr);
    EXPECT_EQ(list.count(), 4);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.get(0), nullptr);
    EXPECT_EQ(host.liveBlocks(), before);
}

TEST_F(PtrList, FailedAllocationAddsNothing)
{
    int a, b;
    cPtrList list;
    // One more allocation succeeds and the next one fails, so &b finds no room and the list must
    // stay as it was.
    host.allocationsLeft = 1;
    EXPECT_TRUE(list.addUnique(&a));
    EXPECT_FALSE(list.addUnique(&b));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.get(0), &a);
}

TEST_F(PtrList, IndexWalkSurvivesChangesBetweenSteps)
{
    int items[6];
    cPtrList list;
    for (int& item : items)
        list.addUnique(&item);
    EXPECT_EQ(list.get(4), &items[4]);
    list.remove(&items[1]);
    // Removing an element before the last fetched position shifts the rest down by one: index 4
    // now means items[5]. A position remembered from the previous get() would be wrong here if
    // remove() left it alone.
    EXPECT_EQ(list.get(4), &items[5]);
    EXPECT_EQ(list.get(1), &items[2]);
    // This time the element just fetched is the one removed, so a remembered node would point at
    // freed memory.
    list.remove(&items[2]);
    EXPECT_EQ(list.get(1), &items[3]);
}

// Long lists keep a side index; whatever the order of changes and fetches, the list must
// answer as a plain walk over its nodes would, and allocate and free exactly its nodes.
TEST_F(PtrList, LongListsAnswerAsAWalkWould)
{
    const int before = host.liveBlocks();
    std::vector<int> storage(300);
    std::vector<void*> model;
    cPtrList list;
    // Compares the list with the model in three ways: in strides of 7, backwards, and one by one
    // from the head, so that fetches both near to and far from the previous one are tried. The
    // block count must equal the number of elements, which means the side index may not take
    // blocks from the host.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(list.count(), static_cast<int>(model.size()));
        for (size_t i = 0; i < model.size(); i += 7)
            EXPECT_EQ(list.get(static_cast<int>(i)), model[i]) << i;
        // The index is unsigned, so it is tested before it is decremented; the body sees size - 1
        // down to 0, and an empty model skips the loop.
        for (size_t i = model.size(); i-- > 0;)
            EXPECT_EQ(list.get(static_cast<int>(i)), model[i]) << i;
        for (int i = 0; i < list.count(); ++i)
            ASSERT_EQ(list.get(i), model[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(host.liveBlocks(), before + static_cast<int>(model.size()));
    };
    for (int i = 0; i < 200; ++i) {
        list.addUnique(&storage[static_cast<size_t>(i)]);
        model.push_back(&storage[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(list.addUnique(&storage[150]));
    check("appended, a repeat not added");
    for (int i = 0; i < 70; ++i) {  // from the head, as destructors empty a list
        EXPECT_TRUE(list.remove(model.front()));
        model.erase(model.begin());
    }
    check("removed from the head");
    EXPECT_TRUE(list.remove(model.back()));
    model.pop_back();
    // After 70 removals the model starts at storage[70], so this is storage[110], well inside the
    // 129 elements left.
    EXPECT_TRUE(list.remove(model[40]));
    model.erase(model.begin() + 40);
    EXPECT_FALSE(list.remove(&storage[0])) << "already gone";
    EXPECT_FALSE(list.contains(&storage[0]));
    EXPECT_TRUE(list.contains(model[40]));
    check("removed from the tail and the middle");
    list.addUnique(&storage[0]);
    model.push_back(&storage[0]);
    list.addUnique(nullptr);
    model.push_back(nullptr);
    list.addUnique(&storage[250]);
    model.push_back(&storage[250]);
    // A null is in the list at this point and still cannot be removed; only clear() gets rid of
    // it.
    EXPECT_FALSE(list.remove(nullptr));
    check("a removed element added again, and a null");
    list.clear();
    model.clear();
    check("cleared");
    // These addresses were in the list before clear(). If the side index still knew them,
    // addUnique would take them for repeats and add nothing.
    for (int i = 0; i < 40; ++i) {
        list.addUnique(&storage[static_cast<size_t>(i)]);
        model.push_back(&storage[static_cast<size_t>(i)]);
    }
    check("filled again");
}

// A widget that logs its paint and update calls.
class Probe : public cWidget {
public:
    Probe(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    // Runs before the base destructor deletes the children, so a parent is logged ahead of them.
    ~Probe() override { log_.push_back("~" + name_); }
    void paintForeground() override
    {
        log_.push_back("fg " + name_);
        // The base call passes the paint on to the children; without it their entries would be
        // missing from the log.
        cWidget::paintForeground();
    }
    void paintBackground() override
    {
        log_.push_back("bg " + name_);
        cWidget::paintBackground();
    }
    void update(float t) override
    {
        log_.push_back("update " + name_);
        cWidget::update(t);
    }

private:
    std::string name_;
    // A reference, so the log must outlive the probe. The fixture's member does, as widgets in a
    // test body are gone before the fixture is destroyed.
    std::vector<std::string>& log_;
};

// An object that is an IWidget but not a toolkit widget.
class Foreign : public IWidget {
public:
    IWidget* getParent() override { return nullptr; }
    void setParent(IWidget*) override {}
    bool isVisible() override { return true; }
    void setVisible(bool) override {}
    void paintForeground() override {}
    void paintBackground() override {}
    void update(float) override {}
};

class WidgetTree : public testhost::WdgFixture {
protected:
    std::vector<std::string> log;
};

TEST_F(WidgetTree, ReparentingMovesToTheEndAndKeepsPlaceOnSameParent)
{
    cWidget a, b;
    Probe* x = new Probe("x", log);
    Probe* y = new Probe("y", log);
    x->setParent(&a);
    y->setParent(&a);
    x->setParent(&a);  // same parent: stays first
    // Children are stored as IWidget pointers, so the probe is cast to the same type before the
    // addresses are compared.
    EXPECT_EQ(a.children().get(0), static_cast<IWidget*>(x));
    EXPECT_EQ(x->getParent(), &a);

    // y moves first and x second, so their order under b is the reverse of that under a.
    y->setParent(&b);
    x->setParent(&b);
    EXPECT_EQ(a.children().count(), 0);
    EXPECT_EQ(b.children().get(0), static_cast<IWidget*>(y));
    EXPECT_EQ(b.children().get(1), static_cast<IWidget*>(x));
}

TEST_F(WidgetTree, RefusedParentsKeepTheOldOne)
{
    cWidget root;
    cWidget* child = new cWidget;
    cWidget* grandchild = new cWidget;
    Foreign foreign;
    child->setParent(&root);
    grandchild->setParent(child);

    child->setParent(nullptr);
    child->setParent(&foreign);
    child->setParent(child);
    // Accepting a descendant as parent would close a loop, and walks up or down the tree would not
    // end. The previous line is the shortest such loop.
    child->setParent(grandchild);
    EXPECT_EQ(child->getParent(), &root);
    EXPECT_EQ(grandchild->getParent(), child);
    EXPECT_THAT(host.callsOf({"Con_"}),
                ElementsAre("Con_PrintDiagnostic(\"WDG: setParent(NULL), ignored\n\")",
                            "Con_PrintDiagnostic(\"WDG: setParent failed, cannot cast from IWidget to cWidget\n\")",
                            "Con_PrintDiagnostic(\"WDG: setParent failed, the parent is the widget itself or one of its children\n\")",
                            "Con_PrintDiagnostic(\"WDG: setParent failed, the parent is the widget itself or one of its children\n\")"));
}

TEST_F(WidgetTree, ParentWithoutRoomForTheNodeLeavesTheWidgetWhereItWas)
{
    IViewport* viewport = wdg_getViewport();
    IPanel* first = viewport->createPanel(0, 10, 10, 100, 100);
    IPanel* second = viewport->createPanel(0, 200, 10, 100, 100);
    IPanel* child = viewport->createPanel(0, 5, 5, 10, 10);
    IPanel* loose = viewport->createPanel(0, 0, 0, 10, 10);
    first->getWidget()->setParent(viewport->getWidget());
    second->getWidget()->setParent(viewport->getWidget());
    child->getWidget()->setParent(first->getWidget());
    host.calls.clear();
    // With no allocation left, the new parent cannot get its list node. The old link may therefore
    // be cut only once the new one exists, or the child would end up with no owner.
    host.allocationsLeft = 0;
    child->getWidget()->setParent(second->getWidget());
    loose->getWidget()->setParent(second->getWidget());
    host.allocationsLeft = -1;
    EXPECT_EQ(child->getWidget()->getParent(), first->getWidget());
    EXPECT_EQ(loose->getWidget()->getParent(), nullptr);
    EXPECT_EQ(dynamic_cast<cWidget*>(first)->children().count(), 1);
    EXPECT_EQ(dynamic_cast<cWidget*>(second)->children().count(), 0);
    // 10 from the first panel plus 5 of its own; under the second panel it would be 205.
    EXPECT_EQ(child->getAbsoluteX(), 15);
    EXPECT_EQ(host.errors, std::vector<std::string>(2, "cWidget::setParent - out of memory"));

    // The child goes with its old parent, and nothing reaches into the freed panel after it.
    viewport->destroyPanel(first);
    viewport->destroyPanel(second);
    EXPECT_EQ(dynamic_cast<cWidget*>(viewport)->children().count(), 0);
}

TEST_F(WidgetTree, PaintSkipsHiddenChildrenButUpdateReachesAll)
{
    cWidget root;
    Probe* a = new Probe("a", log);
    Probe* b = new Probe("b", log);
    Probe* c = new Probe("c", log);
    a->setParent(&root);
    b->setParent(&root);
    c->setParent(a);
    b->setVisible(false);

    root.paintChildren();
    root.update(0.1f);
    // The background pass goes down to c before any foreground is painted. The hidden b is missing
    // from both passes but still gets its update.
    EXPECT_THAT(log, ElementsAre("bg a", "bg c", "fg a", "fg c", "update a", "update c", "update b"));
}

TEST_F(WidgetTree, VisibilityInTreeFollowsToolkitAncestors)
{
    cWidget root;
    cWidget* mid = new cWidget;
    cWidget* leaf = new cWidget;
    mid->setParent(&root);
    leaf->setParent(mid);
    EXPECT_TRUE(leaf->isVisibleInTree());
    EXPECT_TRUE(leaf->isInteractive());
    root.setVisible(false);
    EXPECT_FALSE(leaf->isVisibleInTree());
    EXPECT_FALSE(leaf->isInteractive());
    // isVisible() reports the widget's own flag, which hiding the root does not change; the two
    // checks above also ask the ancestors.
    EXPECT_TRUE(leaf->isVisible());
}

TEST_F(WidgetTree, DestroyingDeletesTheSubtreeAndLeavesTheParent)
{
    cWidget root;
    Probe* a = new Probe("a", log);
    Probe* b = new Probe("b", log);
    Probe* c = new Probe("c", log);
    Probe* d = new Probe("d", log);
    a->setParent(&root);
    d->setParent(&root);
    b->setParent(a);
    c->setParent(a);

    delete a;
    EXPECT_THAT(log, ElementsAre("~a", "~b", "~c"));
    // The deleted widget must take itself out of its parent's list, or root would delete it a
    // second time at the end of the test.
    EXPECT_EQ(root.children().count(), 1);
    EXPECT_EQ(root.children().get(0), static_cast<IWidget*>(d));
}

// For 178 and 7 the result is 0x101, whose low byte is 1 and so counts as handled; other input
// gives 0.
int handled(int event, int value)
{
    return event == 178 && value == 7 ? 0x100 | 1 : 0;
}

int highBitsOnly(int, int)
{
    return 0x100;  // only the low 8 bits count: unhandled
}

TEST(ActionSignal, FiresTheCallbackAndCountsTheLowByte)
{
    cActionSignal signal(handled);
    EXPECT_EQ(signal.getCallback(), handled);
    EXPECT_TRUE(signal.fire(nullptr, 178, 7));
    EXPECT_FALSE(signal.fire(nullptr, 179, 7));
    signal.setCallback(highBitsOnly);
    EXPECT_FALSE(signal.fire(nullptr, 178, 7));

    cActionSignal empty(nullptr);
    // A null callback is replaced by a real function that answers unhandled, so fire() has
    // something to call. setCallback(nullptr) below leads to the same answer.
    EXPECT_NE(empty.getCallback(), nullptr);
    EXPECT_FALSE(empty.fire(nullptr, 178, 1));
    signal.setCallback(nullptr);
    EXPECT_FALSE(signal.fire(nullptr, 178, 7));
}

}  // namespace
