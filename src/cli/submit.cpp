// SPDX-License-Identifier: MIT
#include "cli/submit.h"

#include <cstdio>

#include "backends/submit/submit_module.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// The address split where the client wants it: "https://host:port", and
// the path the API lies under, ending in "/".
struct ServerAddress {
    std::string origin;
    std::string base;
};

ServerAddress splitAddress(const std::string& url) {
    const size_t hostAt = url.find("://") + 3;
    const size_t pathAt = url.find('/', hostAt);
    ServerAddress address{url.substr(0, pathAt), pathAt == std::string::npos ? "/" : url.substr(pathAt)};
    if (address.base.back() != '/') address.base += '/';
    return address;
}

}  // namespace

std::string badServerAddress(const std::string& url) {
    // Tested before splitAddress, which relies on the scheme being there. Capitals in the scheme
    // are refused.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return _("an address starting with http:// or https://");
    const ServerAddress address = splitAddress(url);
    if (address.origin.size() <= address.origin.find("://") + 3) return _("an address with a host name");
    for (unsigned char c : url) {
        // Also refuses every byte above ASCII; the unsigned type keeps those from comparing as
        // negative.
        if (c <= ' ' || c >= 0x7f) return _("an address without spaces or control characters");
    }
    return "";
}

int submitRecording(const std::string& url, const std::string& name, const std::string& path, const std::string& text) {
    const SubmitModule* client = nullptr;
    // Only the lookup of the module is inside the try; whatever submit throws passes to the
    // caller.
    try {
        client = &submitModule();
    } catch (const SubmitModuleMissing& missing) {
        std::fprintf(stderr, "tumbrill: %s\n", missing.what());
        return 1;
    }
    // Split without a check, so the url must already have passed badServerAddress.
    const ServerAddress address = splitAddress(url);
    return client->submit(
        {url, address.origin, address.base, name, path, text, SUBMIT_CONNECT_SECONDS, SUBMIT_ANSWER_SECONDS});
}

}  // namespace tumbrill
