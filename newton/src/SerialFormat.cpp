/*
 * Computes a CRC-32 byte by byte from a table of 256 entries built on the first call.
 */
#include "SerialFormat.h"

namespace newton {
namespace serial {

std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size) {
    struct Table {
        std::uint32_t entry[256];
        Table() {
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                entry[i] = c;
            }
        }
    };
    static const Table table;
    // Undoes the final inversion of the previous call, so a checksum can run over several buffers
    // in turn; size 0 returns crc unchanged.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table.entry[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace serial

}  // namespace newton
