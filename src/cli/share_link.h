// SPDX-License-Identifier: MIT
// The link that replays a recording in the web page (--share-link): the
// page's address, then "#watch=" and the recording's bytes compressed with
// raw deflate and written in base64url without padding. A fragment never
// goes to the server, so the game stays with whoever holds the link; the
// page decompresses it with the browser's DecompressionStream("deflate-raw").
#pragma once

#include <string>
#include <string_view>

namespace tumbrill {

std::string shareLink(const std::string& site, std::string_view recording);

}  // namespace tumbrill
