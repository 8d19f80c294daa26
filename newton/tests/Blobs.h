// Serialised collisions in the layer's tests: byte sinks and cursors over the serialise callbacks, and the
// blobs Newton 2.34 wrote (data/newton234, with what the library reports for each in manifest.json).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Json.h"
#include "Newton.h"

using Bytes = std::vector<unsigned char>;

// Collects what a serialise callback writes, and the size of each piece.
struct Sink {
    Bytes bytes;
    std::vector<int> pieces;

    static void write(void* handle, const void* buffer, int size) {
        Sink* s = static_cast<Sink*>(handle);
        s->pieces.push_back(size);
        const unsigned char* p = static_cast<const unsigned char*>(buffer);
        s->bytes.insert(s->bytes.end(), p, p + size);
    }
};

// Hands out bytes to a deserialise callback, recording each size asked for; past the end it fills with zeros.
struct Cursor {
    const Bytes* bytes;
    std::size_t at = 0;
    std::size_t asked = 0;
    std::vector<int> pieces;
    bool recordPieces = true;

    static void read(void* handle, void* buffer, int size) {
        Cursor* c = static_cast<Cursor*>(handle);
        if (c->recordPieces) c->pieces.push_back(size);
        c->asked += static_cast<std::size_t>(size);
        unsigned char* out = static_cast<unsigned char*>(buffer);
        const std::size_t n = std::min(static_cast<std::size_t>(size), c->bytes->size() - c->at);
        if (n) std::memcpy(out, c->bytes->data() + c->at, n);
        std::memset(out + n, 0, static_cast<std::size_t>(size) - n);
        c->at += n;
    }
};

inline Bytes serialize(const NewtonWorld* world, const NewtonCollision* c, std::vector<int>* pieces = nullptr) {
    Sink s;
    NewtonCollisionSerialize(world, c, Sink::write, &s);
    if (pieces) *pieces = s.pieces;
    return s.bytes;
}

inline NewtonCollision* deserialize(const NewtonWorld* world, const Bytes& b) {
    Cursor c{&b, 0, 0, {}, true};
    c.recordPieces = false;
    return NewtonCreateCollisionFromSerialization(world, Cursor::read, &c);
}

inline std::uint32_t get32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

inline float getFloat(const Bytes& b, std::size_t at) {
    const std::uint32_t bits = get32(b, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

inline void putFloat(Bytes& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(b, at, bits);
}

inline std::string sampleDir() { return NEWTON_SAMPLES_DIR; }

inline Bytes loadSample(const std::string& file) {
    std::ifstream in(sampleDir() + "/" + file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The manifest's sample list, read once.
inline const json::Value& manifestSamples() {
    static const json::Value manifest = [] {
        std::ifstream in(sampleDir() + "/manifest.json");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return json::parse(text);
    }();
    return manifest["samples"];
}

// Every sample blob, in manifest order.
inline std::vector<Bytes> allSamples() {
    std::vector<Bytes> out;
    const json::Value& samples = manifestSamples();
    for (std::size_t i = 0; i < samples.size(); ++i) out.push_back(loadSample(samples[i]["file"].text));
    return out;
}
