// The blobs Newton 2.34 wrote, read by the layer and compared with what the library reports for them; and the
// same shapes made by the layer from the samples' inputs, written and compared with the library's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Blobs.h"
#include "NShape.h"
#include "NTreeMesh.h"
#include "Polyhedron.h"
#include "ShapeWriter.h"
#include "TestWorld.h"

namespace {

using newton::NShape;
using newton::ShapeKind;

// Gives the number under which the manifest lists a kind. Sphere and Ellipsoid share 2, so a
// comparison by this number cannot tell them apart. There is no default case, so compilers that
// check enum switches can point out a kind that is added but not mapped.
int newtonType(ShapeKind k) {
    switch (k) {
        case ShapeKind::Null: return 10;
        case ShapeKind::Box: return 0;
        case ShapeKind::Sphere:
        case ShapeKind::Ellipsoid: return 2;
        case ShapeKind::Cylinder: return 4;
        case ShapeKind::Cone: return 1;
        case ShapeKind::Capsule: return 3;
        case ShapeKind::ChamferCylinder: return 8;
        case ShapeKind::ConvexHull: return 6;
        case ShapeKind::Compound: return 5;
        case ShapeKind::Tree: return 9;
    }
    return -1;
}

std::vector<float> floats(const json::Value& v) {
    std::vector<float> out;
    for (const json::Value& x : v.items) out.push_back(x.f());
    return out;
}

// A manifest matrix (null: identity).
Mat matrix(const json::Value& v) {
    // Anything but an array leaves the identity. make() relies on this when it passes an empty
    // value for inputs that have no offset matrix. An array is taken to hold all 16 numbers.
    Mat m = identity();
    if (v.type == json::Value::Array)
        for (int i = 0; i < 16; ++i) m[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)].f();
    return m;
}

// A polygon with its id, the vertices laid flat as x, y, z, so its vertex count is xyz.size() / 3.
// Faces from the layer and from the manifest are both brought into this form to be compared.
struct Face {
    int id;
    std::vector<float> xyz;
};

// Copies the 3 * count floats out during the call, so nothing depends on the caller's buffer once
// it returns.
void collect(void* ud, int count, const float* xyz, int id) {
    static_cast<std::vector<Face>*>(ud)->push_back(Face{id, std::vector<float>(xyz, xyz + 3 * count)});
}

std::vector<Face> walk(const NewtonCollision* c) {
    std::vector<Face> out;
    NewtonCollisionForEachPolygonDo(c, nullptr, collect, &out);
    return out;
}

// Flattens the manifest's nested vertex lists and keeps the order of faces and vertices, since the
// read test compares by position.
std::vector<Face> manifestFaces(const json::Value& faces) {
    std::vector<Face> out;
    for (const json::Value& f : faces.items) {
        Face face{f["faceId"].i(), {}};
        for (const json::Value& v : f["vertices"].items)
            for (const json::Value& x : v.items) face.xyz.push_back(x.f());
        out.push_back(face);
    }
    return out;
}

// Ids and vertex counts must agree before any coordinate is looked at. With anyStart the polygon
// may begin at another vertex: for a triangle and start 1, a's vertices 1, 2, 0 are held against
// b's 0, 1, 2. The direction round the face must still match, so a flipped face is never the same.
bool sameFace(const Face& a, const Face& b, float tolerance, bool anyStart) {
    if (a.id != b.id || a.xyz.size() != b.xyz.size()) return false;
    const std::size_t n = a.xyz.size() / 3;
    for (std::size_t start = 0; start < (anyStart ? n : 1); ++start) {
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i)
            for (int k = 0; k < 3; ++k)
                same = same && std::fabs(a.xyz[3 * ((i + start) % n) + k] - b.xyz[3 * i + k]) <= tolerance;
        if (same) return true;
    }
    return false;
}

// The four parameters the layer writes for a convex collision (the ellipsoid: its radii).
std::vector<float> parameters(const NShape& s) {
    // The sizes are taken from the written bytes and not from the shape's own fields, so the
    // comparison covers the writer as well.
    newton::LayerVector<unsigned char> blob;
    newton::LayerVector<std::uint32_t> pieces;
    EXPECT_TRUE(newton::ShapeWriter::write(s, blob, pieces));
    const Bytes b(blob.begin(), blob.end());
    // The ellipsoid's radii lie 16 bytes further on than the other kinds' parameters. A blob too
    // short for four floats gives an empty result, which the caller's bounds check then reports as
    // a failure.
    const std::size_t at = s.kind() == ShapeKind::Ellipsoid ? 116 : 100;
    if (b.size() < at + 16) return {};
    return {getFloat(b, at), getFloat(b, at + 4), getFloat(b, at + 8), getFloat(b, at + 12)};
}

// Kind, user id, offset and sizes of a collision against a manifest info record.
void expectInfo(const NShape& s, const json::Value& info) {
    EXPECT_EQ(newtonType(s.kind()), info["collisionType"].i());
    EXPECT_EQ(s.shapeId(), info["collisionUserID"].i());
    float m[16];
    // Bullet writes the matrix with the position in elements 12 to 14, the same order as the
    // manifest's, so the two can be compared element by element.
    s.offset().getOpenGLMatrix(m);
    const Mat want = matrix(info["offsetMatrix"]);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], want[static_cast<std::size_t>(i)], 1e-6f) << "matrix " << i;
    std::vector<float> p;
    // Nulls, hulls and the kinds that are not convex have no such parameters, so p stays empty for
    // them and only their own groups below are looked at.
    if (s.isConvex() && s.kind() != ShapeKind::Null && s.kind() != ShapeKind::ConvexHull) p = parameters(s);
    // The assertion leaves just this lambda: a missing parameter is reported without reading past
    // p, and the remaining checks still run.
    auto near = [&](std::size_t i, const json::Value& v) {
        ASSERT_LT(i, p.size());
        EXPECT_NEAR(p[i], v.f(), 1e-6f);
    };
    if (info.has("box")) {
        near(0, info["box"]["x"]);
        near(1, info["box"]["y"]);
        near(2, info["box"]["z"]);
    }
    if (info.has("sphere")) {
        near(0, info["sphere"]["r0"]);
        near(1, info["sphere"]["r1"]);
        near(2, info["sphere"]["r2"]);
    }
    for (const char* k : {"cone", "chamferCylinder"}) {
        if (!info.has(k)) continue;
        near(0, info[k]["r"]);
        near(1, info[k]["height"]);
    }
    for (const char* k : {"capsule", "cylinder"}) {
        if (!info.has(k)) continue;
        near(0, info[k]["r0"]);
        near(1, info[k]["height"]);
    }
    if (info.has("convexHull")) {
        const newton::Polyhedron* poly = newton::Polyhedron::of(s);
        ASSERT_NE(poly, nullptr);
        EXPECT_EQ(poly->pointCount(), info["convexHull"]["vertexCount"].i());
        EXPECT_EQ(poly->faceCount(), info["convexHull"]["faceCount"].i());
    }
    if (info.has("compound")) {
        const json::Value& children = info["compound"]["children"];
        // Must be an assertion, since the loop below indexes both lists by the manifest's count.
        ASSERT_EQ(s.children().size(), children.size());
        for (std::size_t i = 0; i < children.size(); ++i) expectInfo(*s.children()[i], children[i]);
    }
    if (info.has("tree")) {
        ASSERT_NE(s.tree(), nullptr);
        int triangles = 0;
        // A polygon of n corners counts as n - 2 triangles, since the layer may hold faces that
        // the library's index count sees as triangles. A quad adds 2, and so 6 indices.
        for (const newton::NTreeMesh::Face& f : s.tree()->faces()) triangles += static_cast<int>(f.count) - 2;
        EXPECT_EQ(3 * triangles, info["tree"]["indexCount"].i());
    }
}

// param starts at 2, beyond any fraction along the ray, so the first hit is always taken.
struct RayResult {
    bool hit = false;
    float param = 2;
    float normal[3] = {0, 0, 0};
    int id = 0;
};

// Returning the fraction clips the ray, but the comparison is still made here, so the result is
// the nearest hit whatever order the hits come in. Of two equal ones the first stays.
float nearest(const NewtonBody*, const float* normal, int id, void* ud, float param) {
    RayResult* r = static_cast<RayResult*>(ud);
    if (param < r->param) {
        r->hit = true;
        r->param = param;
        for (int k = 0; k < 3; ++k) r->normal[k] = normal[k];
        r->id = id;
    }
    return param;
}

class SampleTest : public WorldTest {
protected:
    // Casts the manifest's rays at the collision standing in the world as a body at the identity.
    void expectRays(const NewtonCollision* shape, const json::Value& rays) {
        const Mat at = identity();
        // The body stands at the identity, so the manifest's ray points can be used unchanged. It
        // is destroyed at the end, which leaves the caller's own reference to the shape as it was.
        NewtonBody* body = NewtonCreateBody(world, shape, at.data());
        ASSERT_NE(body, nullptr);
        for (const json::Value& ray : rays.items) {
            const std::vector<float> p0 = floats(ray["p0"]), p1 = floats(ray["p1"]);
            SCOPED_TRACE(::testing::Message() << "ray from " << p0[0] << " " << p0[1] << " " << p0[2]);
            RayResult got;
            NewtonWorldRayCast(world, p0.data(), p1.data(), nearest, &got, nullptr);
            // The manifest may leave out the flag, and a ray without it counts as a hit. For a
            // miss there is no fraction, normal or attribute to compare.
            const bool hit = !ray.has("hit") || ray["hit"].boolean;
            ASSERT_EQ(got.hit, hit);
            if (!hit) continue;
            EXPECT_NEAR(got.param, ray["param"].f(), 1e-4f);
            // The library's normals on curved surfaces are its own close approximations.
            const std::vector<float> n = floats(ray["normal"]);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got.normal[k], n[static_cast<std::size_t>(k)], 5e-3f);
            EXPECT_EQ(got.id, ray["attribute"].i());
        }
        NewtonDestroyBody(world, body);
    }

    // The collision the sample's inputs make through the layer.
    NewtonCollision* make(const json::Value& in) {
        // Picks the creation call by its name in the manifest. Names not matched before the end
        // fall through to the tree build, so a new kind of sample needs its own branch above that
        // point. The caller owns the result and must release it.
        const std::string call = in["call"].text;
        auto offset = [&](const json::Value& v) { return matrix(v.has("offsetMatrix") ? v["offsetMatrix"] : json::Value{}); };
        const Mat m = offset(in);
        const int id = in.has("shapeID") ? in["shapeID"].i() : 0;
        if (call == "NewtonCreateNull") return NShape::createNull(world, 0, nullptr);
        if (call == "NewtonCreateBox") return NewtonCreateBox(world, in["dx"].f(), in["dy"].f(), in["dz"].f(), id, m.data());
        if (call == "NewtonCreateSphere")
            return NewtonCreateSphere(world, in["radiusX"].f(), in["radiusY"].f(), in["radiusZ"].f(), id, m.data());
        if (call == "NewtonCreateCone") return NewtonCreateCone(world, in["radius"].f(), in["height"].f(), id, m.data());
        if (call == "NewtonCreateCapsule") return NewtonCreateCapsule(world, in["radius"].f(), in["height"].f(), id, m.data());
        if (call == "NewtonCreateCylinder")
            return NewtonCreateCylinder(world, in["radius"].f(), in["height"].f(), id, m.data());
        if (call == "NewtonCreateChamferCylinder")
            return NewtonCreateChamferCylinder(world, in["radius"].f(), in["height"].f(), id, m.data());
        if (call == "NewtonCreateConvexHull") {
            std::vector<float> points;
            for (const json::Value& p : in["points"].items)
                for (const json::Value& x : p.items) points.push_back(x.f());
            // The points are packed as three floats, hence the count of size / 3 and the stride of
            // 12 bytes.
            return NewtonCreateConvexHull(world, static_cast<int>(points.size() / 3), points.data(), 12,
                                          in["tolerance"].f(), id, m.data());
        }
        if (call == "NewtonCreateCompoundCollision") {
            std::vector<NewtonCollision*> children;
            // Children are made by the same function, so each may have its own kind, id and
            // offset. The compound holds its own references, and the ones made here are given back
            // once it exists.
            for (const json::Value& c : in["children"].items) children.push_back(make(c));
            NewtonCollision* compound =
                NewtonCreateCompoundCollision(world, static_cast<int>(children.size()), children.data(), id);
            for (NewtonCollision* c : children) NewtonReleaseCollision(world, c);
            return compound;
        }
        NewtonCollision* tree = NewtonCreateTreeCollision(world, id);
        NewtonTreeCollisionBeginBuild(tree);
        for (const json::Value& f : in["faces"].items) {
            std::vector<float> points;
            for (const json::Value& p : f["vertices"].items)
                for (const json::Value& x : p.items) points.push_back(x.f());
            NewtonTreeCollisionAddFace(tree, static_cast<int>(points.size() / 3), points.data(), 12, f["attribute"].i());
        }
        // Faces have to be in before the build ends. The sample's optimize flag is passed on, as
        // it decides whether the resulting faces can be compared one by one.
        NewtonTreeCollisionEndBuild(tree, in["optimize"].i());
        return tree;
    }
};

TEST_F(SampleTest, EverySampleReadsAsTheLibraryReportsIt) {
    const json::Value& samples = manifestSamples();
    // Fixes the number of samples, so a manifest that loads short or empty fails here and does not
    // pass by looping over nothing.
    ASSERT_EQ(samples.size(), 29u);
    for (const json::Value& sample : samples.items) {
        SCOPED_TRACE(sample["file"].text);
        const Bytes blob = loadSample(sample["file"].text);
        ASSERT_EQ(blob.size(), static_cast<std::size_t>(sample["sizeBytes"].i()));
        Cursor cursor{&blob, 0, 0, {}, true};
        NewtonCollision* shape = NewtonCreateCollisionFromSerialization(world, Cursor::read, &cursor);
        ASSERT_NE(shape, nullptr);
        // Asked for in the library's pieces, up to the end marker and no further.
        EXPECT_EQ(cursor.asked, static_cast<std::size_t>(sample["bytesConsumedByReader"].i()));
        std::vector<int> pieces;
        for (const json::Value& p : sample["chunkSizes"].items) pieces.push_back(p.i());
        // The sizes of the single reads must match as well as their sum, because a program's read
        // callback may count on being asked for the same pieces as before.
        EXPECT_EQ(cursor.pieces, pieces);

        const json::Value& back = sample["readBack"];
        expectInfo(*NShape::from(shape), back["info"]);
        if (back.has("faces")) {
            const std::vector<Face> want = manifestFaces(back["faces"]), got = walk(shape);
            ASSERT_EQ(got.size(), want.size());
            // Faces are matched index by index and from the same first vertex: reading a blob must
            // keep the stored order, so the loose search used for rebuilt shapes would hide an
            // error here.
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(sameFace(got[i], want[i], 1e-6f, false)) << "face " << i;
        }
        expectRays(shape, back["rayCasts"]);
        NewtonReleaseCollision(world, shape);
    }
}

// Bytes the library's layout fixes: everything of a convex collision but its signature, everything of a compound
// but its signatures and the words the library fills with addresses.
bool determined(const std::string& kind, std::size_t at, const Bytes& blob) {
    if (kind == "compound") {
        // The three children of 120 bytes each, from byte 112: their signatures.
        if (at >= 112 && at < 112 + 3 * 120) {
            // Each child repeats the header's layout, with its signature at 4 and again at 16.
            // Byte 236, for example, is 124 past the first child and so field 4 of the second,
            // which is left out.
            const std::size_t field = (at - 112) % 120;
            return !((field >= 4 && field < 8) || (field >= 16 && field < 20));
        }
        // Five records of 96 bytes come just before the last 4 bytes of the blob, so their start
        // is counted back from the end. Together with the three children above, this fits only
        // compounds of the samples' shape.
        const std::size_t nodes = blob.size() - 4 - 5 * 96;
        if (at >= nodes && at < blob.size() - 4) {
            const std::size_t field = (at - nodes) % 96;
            // Leaves out bytes 76 to 83 and 88 to 95 of each record; the rest must agree with the
            // library.
            return field < 76 || (field >= 84 && field < 88);
        }
    }
    return true;
}

TEST_F(SampleTest, ShapesMadeFromTheSampleInputsAreWrittenAsTheLibraryWritesThem) {
    for (const json::Value& sample : manifestSamples().items) {
        SCOPED_TRACE(sample["file"].text);
        const std::string kind = sample["kind"].text;
        const Bytes theirs = loadSample(sample["file"].text);
        NewtonCollision* made = make(sample["inputs"]);
        ASSERT_NE(made, nullptr);
        std::vector<int> pieces;
        // The bytes are taken before the shape is released, and from here on the test works with
        // them and with the shape read back from them.
        const Bytes ours = serialize(world, made, &pieces);
        NewtonReleaseCollision(world, made);
        // Guards the fixed header reads below, which reach up to byte 95.
        ASSERT_GE(ours.size(), 100u);
        // The same header: kind twice, user id, matrix; one signature, 0 for trees and compounds, 1 for null.
        EXPECT_EQ(get32(ours, 4), get32(ours, 16));
        const std::uint32_t kindId = get32(ours, 0);
        if (kindId == 5 || kindId == 9) EXPECT_EQ(get32(ours, 4), 0u);
        else if (kindId == 10) EXPECT_EQ(get32(ours, 4), 1u);
        else EXPECT_GT(get32(ours, 4), 1u);
        // Skips the two signature words at 4 and 16, which the checks above have covered, and
        // holds the other header bytes to the library's exactly.
        for (std::size_t at = 0; at < 96; ++at)
            if (at < 4 || (at >= 8 && at < 16) || at >= 20) {
                EXPECT_EQ(ours[at], theirs[at]) << "header byte " << at;
            }

        // Reading back what was just written makes the tree and hull checks cover both writer and
        // reader, since those kinds are compared by content and not byte for byte.
        NewtonCollision* back = deserialize(world, ours);
        ASSERT_NE(back, nullptr);
        if (kind == "tree") {
            // Trees differ in their hierarchy (and so in point and face order): compare what they hold. Merging
            // coplanar faces is each library's own, so optimised trees are compared by their ray hits alone.
            const json::Value& want = sample["readBack"];
            const bool bumped = sample["file"].text.find("grid20") != std::string::npos;
            if (!bumped && sample["inputs"]["optimize"].i() == 0) {
                const std::vector<Face> wantFaces = manifestFaces(want["faces"]), got = walk(back);
                EXPECT_EQ(got.size(), wantFaces.size());
                for (const Face& w : wantFaces) {
                    bool found = false;
                    // Looks for the wanted face anywhere in the walk and from any first vertex,
                    // since the hierarchy decides the order. Together with the equal face counts
                    // this compares the contents without relying on order.
                    for (const Face& g : got) found = found || sameFace(g, w, 1e-6f, true);
                    EXPECT_TRUE(found) << "a face of attribute " << w.id;
                }
            }
            // The bumped grids' non-planar quads are split into triangles along a diagonal of the layer's own
            // choosing, so rays meet them elsewhere.
            if (!bumped) expectRays(back, want["rayCasts"]);
        } else if (kind == "convexHull") {
            // The hull is the library's; vertex and face order are its own.
            // Counts as the library writes them (its vertex words carry junk above the trigger bit, and its
            // bound-plane count is its own choice).
            EXPECT_EQ(ours.size(), theirs.size());
            // The mask keeps the low 17 bits of each word and drops the junk above them; the words
            // compared below are taken whole.
            EXPECT_EQ(get32(ours, 100) & 0x1FFFF, get32(theirs, 100) & 0x1FFFF);
            EXPECT_EQ(get32(ours, 104) & 0x1FFFF, get32(theirs, 104) & 0x1FFFF);
            EXPECT_EQ(get32(ours, 108), get32(theirs, 108));
            EXPECT_EQ(get32(ours, 112), get32(theirs, 112));
            EXPECT_EQ(get32(ours, 120), get32(theirs, 120));
            const std::vector<Face> wantFaces = manifestFaces(sample["readBack"]["faces"]), got = walk(back);
            EXPECT_EQ(got.size(), wantFaces.size());
            for (const Face& w : wantFaces) {
                bool found = false;
                // Allows ten times the error accepted for tree faces, whose vertices are given
                // directly, while a hull's are the outcome of a computation.
                for (const Face& g : got) found = found || sameFace(g, w, 1e-5f, true);
                EXPECT_TRUE(found);
            }
            expectRays(back, sample["readBack"]["rayCasts"]);
        } else {
            EXPECT_EQ(pieces.size(), sample["chunkSizes"].size());
            // Has to stop the test on a mismatch, because the loop below uses one index for both
            // blobs.
            ASSERT_EQ(ours.size(), theirs.size());
            // Starts at 96 because the header has been compared above. For kinds other than
            // compounds, determined() accepts every byte, so the rest must match in full.
            for (std::size_t at = 96; at < ours.size(); ++at) {
                if (determined(kind, at, ours)) {
                    EXPECT_EQ(ours[at], theirs[at]) << "byte " << at;
                }
            }
        }
        NewtonReleaseCollision(world, back);
    }
}

}  // namespace
