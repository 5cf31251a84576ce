// SPDX-License-Identifier: MIT
#include "server/server_options.h"

#include <CLI/CLI.hpp>
#include <charconv>

namespace tumbrill::server {
namespace {

// "HOST:PORT", "[IPV6]:PORT" or ":PORT".
void readListen(const std::string& text, ServerOptions& options) {
    // The last colon parts the host from the port, so an IPv6 address keeps its own colons:
    // "[::1]:9000" gives "[::1]" and "9000".
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) throw ServerUsageError("--listen takes HOST:PORT, such as 127.0.0.1:8437");
    std::string host = text.substr(0, colon);
    // The options hold the bare address, without brackets; serve() puts them back when it builds a
    // URL from a host with a colon in it.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string port = text.substr(colon + 1);
    int value = -1;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character it cannot use, so without the test of end "80x"
    // would pass as 80. "70000" fails the range, and a number too big for an int sets error.
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 0 || value > 65535)
        throw ServerUsageError("--listen: the port must be a number from 0 to 65535");
    // Reached once the port has passed, so a refused text leaves the options as they were; ":9000"
    // listens on the loopback address.
    options.host = host.empty() ? "127.0.0.1" : host;
    options.port = value;
}

}  // namespace

// The defaults told here are plain text, written again in ServerOptions: change both together.
std::string serverHelp() {
    return "Usage: tumbrill-server [OPTION]...\n"
           "The leaderboard of Tumbrill: every game submitted is replayed with the game's\n"
           "own rules before it is kept; the table is served as a page and as JSON.\n"
           "\n"
           "  --listen HOST:PORT   where to listen (default 127.0.0.1:8437; port 0: any\n"
           "                       free one, told on standard output)\n"
           "  --database WHERE     a SQLite file (default leaderboard.sqlite in\n"
           "                       $XDG_DATA_HOME/tumbrill/) or postgresql://...\n"
           "  --site DIR           the web build to serve under /play/, where the\n"
           "                       table's games are watched\n"
           "  --public-url URL     the address people reach the server at, for the links\n"
           "                       of /api/games/ID/link (default http://HOST:PORT/)\n"
           "  --help               this text\n"
           "  --version            the version\n"
           "\n"
           "SIGTERM, SIGINT and SIGHUP stop the server after the requests under way.\n"
           "Exit status: 0 stopped, 1 could not start (address, database), 2 bad\n"
           "command line.\n";
}

ServerOptions parseServerOptions(const std::vector<std::string>& args) {
    CLI::App app;
    // Called without a name, this takes away CLI11's built-in help flag, so that --help can be
    // added below as an ordinary flag and the caller prints serverHelp().
    app.set_help_flag();
    ServerOptions options;
    std::string listen;
    app.add_option("--listen", listen);
    app.add_option("--database", options.database);
    app.add_option("--site", options.site);
    app.add_option("--public-url", options.publicUrl);
    app.add_flag("--help", options.help);
    app.add_flag("--version", options.version);
    // CLI11 takes a vector of arguments from its back, so the first argument must stand last:
    // {"--listen", ":9000"} is passed as {":9000", "--listen"}.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // The library's exception is turned into the server's own, so main() can answer a bad
        // command line with status 2 without knowing CLI11.
        throw ServerUsageError(error.what());
    }
    if (!listen.empty()) readListen(listen, options);
    // An empty URL stays empty, which serve() takes as the sign to use the address it listens at.
    if (!options.publicUrl.empty() && options.publicUrl.back() != '/') options.publicUrl += '/';
    return options;
}

}  // namespace tumbrill::server
