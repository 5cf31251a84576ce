// SPDX-License-Identifier: MIT
#include "cli/share_link.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

#include "platform/translate.h"

namespace tumbrill {
namespace {

// Raw deflate (no zlib header or checksum), at its best compression.
std::string deflateRaw(std::string_view bytes) {
    // Zeroed, which also leaves the allocator hooks null, so zlib uses its own.
    z_stream stream{};
    // The negative window size is what asks for raw deflate, here with a 32 KiB window.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error(_("the compressor cannot start"));
    // Room for the worst case lets a single call with Z_FINISH complete; anything but Z_STREAM_END
    // is therefore a failure.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Freed before the result is checked, so the throw does not leak the stream.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error(_("the compressor did not finish"));
    return out;
}

std::string base64url(std::string_view bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // Rounds up without padding: 1 byte gives 2 digits, 2 give 3 and 3 give 4.
    out.reserve((bytes.size() * 4 + 2) / 3);
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += DIGITS[(bits >> count) & 63];
        }
    }
    // One leftover byte leaves 2 bits, shifted left by 4 to fill a digit; two leave 4 bits,
    // shifted by 2.
    if (count > 0) out += DIGITS[(bits << (6 - count)) & 63];
    return out;
}

}  // namespace

std::string shareLink(const std::string& site, std::string_view recording) {
    return site + "#watch=" + base64url(deflateRaw(recording));
}

}  // namespace tumbrill
