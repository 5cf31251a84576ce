// SPDX-License-Identifier: MIT
// The link that replays a recording in the web page (--share-link): the
// page's address, then "#watch=" and the recording's bytes compressed with
// raw deflate and written in base64url without padding. A fragment never
// goes to the server, so the game stays with whoever holds the link; the
// page decompresses it with the browser's DecompressionStream("deflate-raw").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tumbrill {

// The longest address Chromium opens (2 MiB); Firefox and Safari take
// longer ones, and many places that carry links cut them far shorter.
constexpr size_t LONGEST_LINK_BROWSERS_OPEN = size_t{2} << 20;

std::string shareLink(const std::string& site, std::string_view recording);

}  // namespace tumbrill
