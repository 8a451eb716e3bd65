#include "DemoServer.hpp"

#include "Session/KeychainManager.hpp"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fleet {

namespace {

std::filesystem::path ownExecutableFolder()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path() : self.parent_path();
}

std::optional<int> readPort(const std::filesystem::path& file)
{
    // The server writes the number and a line end; a line without its end is still being written.
    std::ifstream stream(file);
    std::string line;
    if (!std::getline(stream, line) || stream.eof())
        return std::nullopt;
    const int port = std::atoi(line.c_str());
    if (port > 0 && port < 65536)
        return port;
    return std::nullopt;
}

constexpr std::string_view folderPrefix = "nexolt-fleet-demo-";
constexpr const char* lockName = "owner.lock";

// Removes the folders of demos that ended without their own clean-up (a SIGKILL, a crash):
// those whose lock nobody holds. A folder without a lock is left alone: its demo may be
// starting just now.
void removeFoldersOfEndedDemos(const std::filesystem::path& temporary)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporary, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(folderPrefix, 0) != 0 || !entry.is_directory(error))
            continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || info.st_uid != ::getuid() || !S_ISDIR(info.st_mode))
            continue;
        const int lock = ::open((entry.path() / lockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0)
            continue;
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
            spdlog::debug("removed the folder of an earlier demo that did not end cleanly");
        }
        ::close(lock);
    }
}

} // namespace

std::filesystem::path DemoServer::defaultProgram()
{
    if (const char* program = std::getenv("FLEET_SIM_SERVER"); program && *program)
        return program;
    return ownExecutableFolder() / "fleet-sim-server";
}

DemoServer::DemoServer(const std::filesystem::path& program, std::chrono::milliseconds timeout,
                       std::vector<std::string> extraArguments)
{
    std::error_code noTemporary;
    auto temporary = std::filesystem::temp_directory_path(noTemporary);
    if (noTemporary)
        temporary = "/tmp";
    removeFoldersOfEndedDemos(temporary);
    std::string pattern = (temporary / (std::string(folderPrefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        error_ = "cannot make a temporary folder for the simulated server";
        return;
    }
    folder_ = pattern;
    // The lock takes its name only once it is held, so that no other start finds it free.
    const auto unnamedLock = folder_ / (std::string(lockName) + ".new");
    folderLock_ = ::open(unnamedLock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (folderLock_ < 0 || ::flock(folderLock_, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(unnamedLock.c_str(), (folder_ / lockName).c_str()) != 0) {
        error_ = std::string("cannot lock the simulated server's folder: ") + std::strerror(errno);
        stop();
        return;
    }
    certificate_ = folder_ / "server-ca.pem";
    const auto portFile = folder_ / "port";

    std::vector<std::string> arguments{program.string(), "--tls",           "--cert-out",       certificate_.string(),
                                       "--port-file",    portFile.string(), "--stop-with-stdin"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The server's standard input is a pipe whose other end only this process holds: when this
    // process ends, however it ends, the server sees the pipe close and stops with it.
    int lifeline[2] = {-1, -1};
    if (pipe2(lifeline, O_CLOEXEC) != 0) {
        error_ = std::string("cannot make a pipe for the simulated server: ") + std::strerror(errno);
        stop();
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, lifeline[0], STDIN_FILENO);
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(lifeline[0]);
    lifeline_ = lifeline[1];
    if (failed != 0) {
        pid_ = -1;
        error_ = "cannot start the simulated server " + program.string() + ": " + std::strerror(failed);
        stop();
        return;
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the simulated server " + program.string() + " ended at its start";
            stop();
            return;
        }
        if (auto port = readPort(portFile); port && std::filesystem::exists(certificate_)) {
            port_ = port;
            spdlog::info("simulated fleet server listening at {}", baseUrl());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "the simulated server did not start listening in time";
    stop();
}

DemoServer::~DemoServer()
{
    stop();
}

std::string DemoServer::baseUrl() const
{
    return port_ ? "https://127.0.0.1:" + std::to_string(*port_) : std::string();
}

std::map<std::string, std::string> DemoServer::tileSources() const
{
    const std::string base = baseUrl();
    // The simulated video service answers on the server's own address.
    return {{"osm_tile_url", base + "/tiles/osm"},
            {"google_tile_url", base + "/tiles/google"},
            {"google_maps_key", mapKey},
            {"video_service_url", base},
            {"video_platform_url", base}};
}

void DemoServer::stop()
{
    if (lifeline_ >= 0) {
        close(lifeline_);
        lifeline_ = -1;
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    port_.reset();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
    if (folderLock_ >= 0) {
        ::close(folderLock_);
        folderLock_ = -1;
    }
}

void DemoServer::rememberAccount(KeychainProvider& keychain) const
{
    const KeychainUser account{demoUser, baseUrl(), demoToken};
    keychain.setUsers({account});
    keychain.setCurrentUser(account);
}

} // namespace fleet
