// NewtonCollisionForEachPolygonDo: the faces of trees, convex collisions and compounds.
#include <cmath>

#include "Matrix.h"
#include "NShape.h"
#include "NTreeMesh.h"
#include "Polyhedron.h"

namespace newton {
namespace {

// Faces of at most this many points go through a buffer on the stack.
constexpr int kStackFacePoints = 64;

// Hands every face of a collision to a polygon callback, in the frame of a matrix.
class ShapeFaces {
public:
    ShapeFaces(NewtonCollisionIterator cb, void* ud) : m_cb(cb), m_ud(ud) {}

    // Reads points when it is given and xyz (three floats a point) otherwise. The buffer handed to
    // the callback lives only until emit returns, so the callback must copy what it keeps.
    void emit(const btTransform& t, int count, const btVector3* points, const float* xyz, int faceId) {
        float local[3 * kStackFacePoints];
        LayerVector<float> big;
        float* out = local;
        if (count > kStackFacePoints) {
            // A face of 64 points still fits the stack buffer; one of 65 allocates and may throw
            // std::bad_alloc.
            big.resize(3 * static_cast<std::size_t>(count));
            out = big.data();
        }
        for (int i = 0; i < count; ++i) {
            const btVector3 p = points ? points[i] : btVector3(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
            store3(t * p, out + 3 * i);
        }
        m_cb(m_ud, count, out, faceId);
    }

    void convex(const NShape& shape, const btTransform& frame) {
        const Polyhedron* poly = Polyhedron::of(shape);
        if (!poly || shape.pieces().size() != 1) return;
        // A point is placed by the piece's own offset first and by the caller's matrix second,
        // since the polyhedron is kept without the offset.
        const btTransform t = frame * shape.pieces()[0].local;
        LayerVector<btVector3> points;
        for (int f = 0; f < poly->faceCount(); ++f) {
            points.resize(static_cast<std::size_t>(poly->faceSize(f)));
            // The polyhedron stores indices into shared points, while emit wants a face's points
            // side by side.
            for (int i = 0; i < poly->faceSize(f); ++i) points[static_cast<std::size_t>(i)] = poly->point(f, i);
            emit(t, poly->faceSize(f), points.data(), nullptr, 0);  // convex faces carry no id of their own
        }
    }

    void tree(const NTreeMesh& mesh, const btTransform& frame) {
        for (const NTreeMesh::Face& f : mesh.faces()) {
            // f.first counts points, hence the factor 3 to reach its first float.
            emit(frame, static_cast<int>(f.count), nullptr, mesh.vertices().data() + 3 * static_cast<std::size_t>(f.first),
                 f.attribute);
        }
    }

    void shape(const NShape& s, const btTransform& frame) {
        switch (s.kind()) {
            case ShapeKind::Tree:
                if (s.tree()) tree(*s.tree(), frame);
                break;
            case ShapeKind::Compound:
                // Each child goes out with the compound's frame, and convex adds the child's own
                // offset to it.
                for (const NShape* child : s.children()) convex(*child, frame);
                break;
            default: convex(s, frame); break;
        }
    }

private:
    NewtonCollisionIterator m_cb;
    void* m_ud;
};

}  // namespace
}  // namespace newton

extern "C" {

void NewtonCollisionForEachPolygonDo(const NewtonCollision* collision, const dFloat* matrix,
                                     NewtonCollisionIterator callback, void* userData) {
    if (!collision || !callback) return;
    btTransform frame;
    if (!newton::readMatrix(matrix, frame)) return;
    // Running out of memory ends the walk quietly: faces already handed over stay delivered and
    // the rest are dropped. The exception must not leave through the C interface.
    try {
        newton::ShapeFaces(callback, userData).shape(*newton::NShape::from(collision), frame);
    } catch (const std::bad_alloc&) {
    }
}

}  // extern "C"
