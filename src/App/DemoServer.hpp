#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fleet {

class KeychainProvider;

// The simulated fleet server as a child process of the demo: HTTPS on loopback with a
// certificate made at its start, which the app then trusts. The server ends with this object.
class DemoServer {
public:
    // The server program: FLEET_SIM_SERVER when set, else fleet-sim-server beside the app's
    // own executable.
    static std::filesystem::path defaultProgram();

    // Starts the program in a private temporary folder and waits until it listens; on failure
    // `error()` says why and nothing is left running.
    // `extraArguments` go to the program after its own (tests: "--control").
    DemoServer(const std::filesystem::path& program, std::chrono::milliseconds timeout = std::chrono::seconds(20),
               std::vector<std::string> extraArguments = {});
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    bool isRunning() const { return port_.has_value(); }
    const std::string& error() const { return error_; }
    // "https://127.0.0.1:PORT".
    std::string baseUrl() const;
    // The server's certificate, to be trusted as the authority of its replies.
    const std::filesystem::path& certificateFile() const { return certificate_; }

    // The demo's account, saved as the only one and the current one: the accounts of earlier
    // demo servers name ports where nothing listens any more.
    void rememberAccount(KeychainProvider& keychain) const;

    // The sign-in token the simulated server accepts.
    static constexpr const char* demoToken = "fleet-sim-demo-token";
    static constexpr const char* demoUser = "demo";
    // The key its keyed raster tiles answer to (the simulator's own).
    static constexpr const char* mapKey = "fleet-sim-map-key";
    // The configuration texts that point the map's public tile sources and the video service at
    // the server.
    std::map<std::string, std::string> tileSources() const;

private:
    void stop();

    std::filesystem::path folder_;
    // Held locked while this process lives, so that a later start knows a folder whose lock it
    // can take belonged to a demo that was killed, and removes it.
    int folderLock_ = -1;
    std::filesystem::path certificate_;
    pid_t pid_ = -1;
    int lifeline_ = -1;
    std::optional<int> port_;
    std::string error_;
};

} // namespace fleet
