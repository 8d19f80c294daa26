// A check between the module and the Newton layer: the test executable is linked with --wrap for
// every layer function that takes or fills a matrix, and each call notes whether the matrix it was
// handed lies on a 16-byte boundary (the library copies matrices with aligned moves) before it
// goes on to the layer.
#ifndef PHYSICS_MATRIX_ALIGNMENT_H
#define PHYSICS_MATRIX_ALIGNMENT_H

#include <map>
#include <string>

namespace matrixcheck {

struct Seen {
    int aligned = 0;
    int misaligned = 0;
};

// The matrices seen by function name; forgotten with reset.
std::map<std::string, Seen>& seen();
void reset();

}  // namespace matrixcheck

#endif
