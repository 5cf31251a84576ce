// SPDX-License-Identifier: MIT
// tumbrill-server: the leaderboard's program.
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "cli/user_folders.h"
#include "server/api.h"
#include "server/server_options.h"

using namespace tumbrill;
using namespace tumbrill::server;

namespace {

std::string defaultDatabase() {
    const std::string data = dataHome();
    if (data.empty()) throw DatabaseError("no home folder to keep the leaderboard in: name one with --database");
    const std::string folder = data + "/tumbrill";
    mkdir(data.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    return folder + "/leaderboard.sqlite";
}

int serve(const ServerOptions& options) {
    // The close signals are taken by a thread of their own, which stops the
    // server; every other thread has them blocked.
    sigset_t closing;
    sigemptyset(&closing);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&closing, signal);
    pthread_sigmask(SIG_BLOCK, &closing, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const std::string where = options.database.empty() ? defaultDatabase() : options.database;
    auto database = openDatabase(where);
    Leaderboard leaderboard(*database);
    httplib::Server http;
    // An answer goes out as its head and then its body: without this the
    // body waits on the client's delayed acknowledgement of the head, 40 ms
    // on Linux, for every request after the first on a connection. Set on
    // the listening socket, before it is bound: accepted ones take it from it.
    http.set_tcp_nodelay(true);
    const int port = options.port == 0 ? http.bind_to_any_port(options.host)
                                       : (http.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port < 0) {
        std::cerr << "tumbrill-server: cannot listen at " << options.host << ":" << options.port
                  << " (the port is taken, or the address is not this machine's)\n";
        return 1;
    }
    const std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    const std::string address = "http://" + host + ":" + std::to_string(port) + "/";
    Api api(leaderboard, defaultLimits(), options.site, options.publicUrl.empty() ? address : options.publicUrl);
    api.serve(http);
    std::cout << "tumbrill-server: the leaderboard at " << address << " (database " << where << ")" << std::endl;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&closing, &signal);
        http.stop();
    });
    const bool served = http.listen_after_bind();
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const ServerOptions options = parseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << serverHelp();
            return 0;
        }
        if (options.version) {
            std::cout << "tumbrill-server " << TUMBRILL_VERSION << "\n";
            return 0;
        }
        return serve(options);
    } catch (const ServerUsageError& error) {
        std::cerr << "tumbrill-server: " << error.what() << "\nTry 'tumbrill-server --help'.\n";
        return 2;
    } catch (const DatabaseError& error) {
        std::cerr << "tumbrill-server: " << error.what() << "\n";
        return 1;
    }
}
