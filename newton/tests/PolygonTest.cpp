/*
 * Checks the polygons that a collision shape hands out when it is walked. The fixture's faces()
 * runs the walk with collect(), which copies each polygon into a Face; the tests then judge the
 * list by its size, ids, corner positions, areas and normals. Triangle trees are checked for
 * attributes and for merging, boxes for placement and winding, round shapes for points on their
 * surface, and compounds for the faces of their children.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "TestWorld.h"

namespace {

// One reported polygon, its corners packed as x, y, z in winding order. The winding matters, as
// normal() takes its direction from it.
struct Face {
    std::vector<float> xyz;
    int id;
    int count() const { return static_cast<int>(xyz.size() / 3); }
    // Newell normal (not normalised) and the centre of the points.
    void normal(float* n) const {
        n[0] = n[1] = n[2] = 0;
        for (int i = 0; i < count(); ++i) {
            const float* a = &xyz[3 * i];
            // The modulo joins the last corner back to the first. The sum is as long as twice the
            // area: (0,0,0), (0,0,1), (1,0,0) gives (0, 1, 0) for an area of one half, pointing
            // up.
            const float* b = &xyz[3 * ((i + 1) % count())];
            n[0] += (a[1] - b[1]) * (a[2] + b[2]);
            n[1] += (a[2] - b[2]) * (a[0] + b[0]);
            n[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
    }
    float centre(int axis) const {
        float s = 0;
        for (int i = 0; i < count(); ++i) s += xyz[3 * i + axis];
        return s / count();
    }
};

// Copies the points, so the faces can be used after the walk has ended. count is in points, hence
// three floats for each.
void collect(void* ud, int count, const float* xyz, int id) {
    static_cast<std::vector<Face>*>(ud)->push_back(Face{std::vector<float>(xyz, xyz + 3 * count), id});
}

class PolygonTest : public WorldTest {
protected:
    // A null matrix gives the points in the collision's own frame.
    std::vector<Face> faces(const NewtonCollision* c, const float* m) {
        std::vector<Face> out;
        NewtonCollisionForEachPolygonDo(c, m, collect, &out);
        return out;
    }
};

TEST_F(PolygonTest, ATreeReportsItsFacesWithTheirAttributesInTheMatrixFrame) {
    NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
    NewtonTreeCollisionBeginBuild(tree);
    const float tri[] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
    const float quad[] = {0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0};
    const float sliver[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};  // no area: dropped
    // Each corner is 12 bytes after the one before, three packed floats. The last number is the
    // attribute that comes back as the face's id.
    NewtonTreeCollisionAddFace(tree, 3, tri, 12, 11);
    NewtonTreeCollisionAddFace(tree, 4, quad, 12, 22);
    NewtonTreeCollisionAddFace(tree, 3, sliver, 12, 33);
    NewtonTreeCollisionEndBuild(tree, 0);
    const Mat at = translated(10, 20, 30);
    const std::vector<Face> got = faces(tree, at.data());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 11);
    EXPECT_EQ(got[0].count(), 3);
    EXPECT_EQ(got[1].id, 22);
    EXPECT_EQ(got[1].count(), 4);
    // The quad's first corner (0, 1, 0) moved by (10, 20, 30) is (10, 21, 30).
    EXPECT_FLOAT_EQ(got[1].xyz[0], 10);
    EXPECT_FLOAT_EQ(got[1].xyz[1], 21);
    EXPECT_FLOAT_EQ(got[1].xyz[2], 30);
    // Index 8 is the z of the third corner: 1 + 30. It also shows that the corners come back in
    // the order they were given.
    EXPECT_FLOAT_EQ(got[1].xyz[8], 31);
    NewtonReleaseCollision(world, tree);
}

TEST_F(PolygonTest, OptimisingMergesCoplanarNeighboursOfOneAttributeIntoConvexFaces) {
    // A 2 x 1 strip of four triangles (attribute 1) at y = 0, a square of attribute 2 beside it, a tilted
    // triangle of attribute 1 on its far edge, and a square of attribute 1 on the strip's corner that would make
    // the union an L.
    const float strip[4][9] = {
        {0, 0, 0, 0, 0, 1, 1, 0, 1}, {0, 0, 0, 1, 0, 1, 1, 0, 0},
        {1, 0, 0, 1, 0, 1, 2, 0, 1}, {1, 0, 0, 2, 0, 1, 2, 0, 0},
    };
    const float other[] = {2, 0, 0, 2, 0, 1, 3, 0, 1, 3, 0, 0};
    const float tilted[] = {0, 0, 1, 0, 1, 2, 1, 0, 1};
    const float corner[] = {0, 0, -1, 0, 0, 0, 1, 0, 0, 1, 0, -1};
    for (int optimize : {0, 1}) {
        NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
        NewtonTreeCollisionBeginBuild(tree);
        for (const auto& t : strip) NewtonTreeCollisionAddFace(tree, 3, t, 12, 1);
        NewtonTreeCollisionAddFace(tree, 4, other, 12, 2);
        NewtonTreeCollisionAddFace(tree, 3, tilted, 12, 1);
        NewtonTreeCollisionAddFace(tree, 4, corner, 12, 1);
        NewtonTreeCollisionEndBuild(tree, optimize);
        const std::vector<Face> got = faces(tree, nullptr);
        if (!optimize) {
            // Nothing is merged: four strip triangles, two squares and the tilted triangle.
            EXPECT_EQ(got.size(), 7u);
        } else {
            // The strip is one face; the L would not be convex, so the corner square merges with nothing.
            ASSERT_EQ(got.size(), 4u);
            float area = 0;
            int biggest = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                float n[3];
                got[i].normal(n);
                // The normal is twice the area long, so half its length is the area.
                const float a = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
                if (a > area) {
                    area = a;
                    biggest = static_cast<int>(i);
                }
                // Picks the faces of attribute 1 that lie flat, since a flat face has its whole
                // normal, 2a, along y. The tilted triangle has only about 0.71 of it there and is
                // passed over.
                if (got[i].id == 1 && std::fabs(n[1]) > 0.99f * 2 * a) {
                    EXPECT_GT(n[1], 0);  // still facing up
                }
            }
            // The merged strip is 2 x 1. The squares have area 1 and the tilted triangle about
            // 0.71, so the largest face can only be the strip.
            EXPECT_NEAR(area, 2, 1e-5f);
            EXPECT_EQ(got[biggest].id, 1);
        }
        NewtonReleaseCollision(world, tree);
    }
}

TEST_F(PolygonTest, ABoxReportsSixOutwardQuadsPlacedByOffsetAndMatrix) {
    const Mat offset = translated(0, 1, 0);
    NewtonCollision* box = NewtonCreateBox(world, 2, 4, 6, 5, offset.data());
    // The offset is applied first and this matrix after it: (0, 1, 0) turns to (-1, 0, 0) and then
    // moves to (99, 0, 0).
    const Mat m = rotatedZ(90, 100, 0, 0);  // x goes to y, y to -x
    const std::vector<Face> got = faces(box, m.data());
    ASSERT_EQ(got.size(), 6u);
    std::map<int, int> outwardAxes;
    for (const Face& f : got) {
        EXPECT_EQ(f.count(), 4);
        EXPECT_EQ(f.id, 0);  // a convex collision's faces carry no id, as the library walks them
        float n[3];
        f.normal(n);
        // The box's centre is at the matrix applied to (0, 1, 0): (99, 0, 0).
        const float c[3] = {f.centre(0) - 99, f.centre(1), f.centre(2)};
        // c runs from the box's centre to the face's centre, so a positive product means that the
        // normal points away from the box.
        EXPECT_GT(n[0] * c[0] + n[1] * c[1] + n[2] * c[2], 0);  // counter-clockwise seen from outside
        // A face's centre is off the box's centre along one axis only, by half an edge. The 0.5
        // limit passes over rounding noise on the other two, and opposite faces write the same
        // entry.
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(c[axis]) > 0.5f) outwardAxes[axis] = static_cast<int>(std::lround(std::fabs(c[axis])));
    }
    // The box's y edge (4) now lies along global x, its x edge (2) along y.
    EXPECT_EQ(outwardAxes[0], 2);
    EXPECT_EQ(outwardAxes[1], 1);
    EXPECT_EQ(outwardAxes[2], 3);
    NewtonReleaseCollision(world, box);
}

TEST_F(PolygonTest, RoundShapesAreTessellatedOnTheirSurfaceAndCompoundsReportTheirChildren) {
    NewtonCollision* sphere = NewtonCreateSphere(world, 2, 2, 2, 0, nullptr);
    const std::vector<Face> got = faces(sphere, nullptr);
    EXPECT_GT(got.size(), 50u);
    for (const Face& f : got) {
        for (int i = 0; i < f.count(); ++i) {
            const float* p = &f.xyz[3 * i];
            EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2, 1e-3f);
        }
    }
    NewtonCollision* cone = NewtonCreateCone(world, 0.5f, 2, 0, nullptr);
    // Starts the wrong way round, so the first point replaces both.
    float lo = 1e9f, hi = -1e9f;
    for (const Face& f : faces(cone, nullptr))
        for (int i = 0; i < f.count(); ++i) {
            lo = std::min(lo, f.xyz[3 * i]);
            hi = std::max(hi, f.xyz[3 * i]);
        }
    // The cone's axis is x and its height of 2 is centred on the origin, so x runs from -1 to 1.
    EXPECT_NEAR(lo, -1, 1e-5f);
    EXPECT_NEAR(hi, 1, 1e-5f);

    const Mat right = translated(5, 0, 0);
    NewtonCollision* parts[2] = {NewtonCreateBox(world, 1, 1, 1, 0, nullptr), NewtonCreateBox(world, 1, 1, 1, 0, right.data())};
    NewtonCollision* both = NewtonCreateCompoundCollision(world, 2, parts, 0);
    const std::vector<Face> boxes = faces(both, nullptr);
    ASSERT_EQ(boxes.size(), 12u);
    // Faces 6 and 7 are the first two of the second box. Its face centres have x between 4.5 and
    // 5.5, so the sum lies within 1 of 10 whichever sides they are; the first box could give no
    // more than 1.
    EXPECT_NEAR(boxes[6].centre(0) + boxes[7].centre(0), 10, 1.01f);
    // The compound does not take over the caller's hold on its parts, so they are released along
    // with it.
    for (NewtonCollision* c : {sphere, cone, parts[0], parts[1], both}) NewtonReleaseCollision(world, c);
}

}  // namespace
