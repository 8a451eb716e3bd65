// fleet-sim-server: the simulated fleet server as a program of its own, for the demo mode,
// the end-to-end tests and anyone who wants a live fleet on loopback.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

#include "FleetServer.hpp"

namespace {

// Turns the command line into a ServerOptions, starts one FleetServer from it and keeps it running
// until a signal arrives. main walks the arguments once, settles the start time and blocks SIGINT
// and SIGTERM before the server exists. It then publishes the port and waits in sigwait, so a
// signal and, with --stop-with-stdin, a closed pipe share one way out through stop(). The exit
// status is 0 after a stop or --help, 2 for bad usage and 1 for an exception caught around the
// server.
const char* kUsage = R"(usage: fleet-sim-server [options]
  --port N              port on 127.0.0.1 (default: any free port)
  --units N             units in the fleet, 1 to 50000 (default 50)
  --seed N              seed of the fleet's tracks (default 1)
  --monitored N         units on the user's saved monitored list (default 50)
  --group-units         the user's map groups nearby units into clusters
  --google-service      the account may use the keyed raster tiles (/tiles/google/…)
  --video-service       the account may watch its units' cameras (the video tab)
  --video-media         make the cameras' pictures at start with gst-launch-1.0 (HLS, MP4)
  --no-cameras          no unit carries cameras
  --local-names         name the units and groups in several scripts, not in ASCII
  --escape-non-ascii    write every character outside ASCII in the JSON replies as a \u
                        escape, surrogate pairs beyond the basic plane, as many servers do
  --map-key K           the key those tiles answer to (default fleet-sim-map-key)
  --user-messages N     the platform's messages to the user at start (default 0)
  --tls                 serve HTTPS with a certificate made at start
  --cert-out FILE       with --tls: write that certificate (never its key) to FILE
  --cert FILE --key FILE  with --tls: use this certificate and key instead
  --manual-clock        server time moves only through POST /sim/clock
  --start-time T        server time at start, Unix seconds (default: now; manual clock: 2026-01-01 12:00 UTC)
  --control             enable the /sim/ control endpoints (clock, faults, session expiry)
  --token T             sign-in token accepted by token/login (default fleet-sim-demo-token)
  --auth-hash H         authorisation hash accepted by core/use_auth_hash (default fleet-sim-demo-hash)
  --user NAME --password P  account of the web sign-in page (default demo / demo); the users
                        nolist (no saved list) and emptylist (an empty one) sign in with
                        fleet-sim-nolist-token and fleet-sim-emptylist-token, or on the page
                        with their name as the password
  --session-timeout S   end sessions idle for S seconds of server time (default: never)
  --keep-alive S        close a connection idle for S seconds (default 30)
  --port-file FILE      write the port to FILE once listening
  --stop-with-stdin     stop when standard input ends: a parent that holds the other end of a
                        pipe takes the server with it however it ends, a crash included
)";

// Accepts text only when strtoll consumes it up to the final null byte, so 80x is refused although
// it starts with a number. Both bounds are inclusive, and out is written only on success. A value
// beyond long long comes back clamped to that type's limit, which a narrower range such as 0 to
// 65535 still refuses.
bool readNumber(const char* text, long long low, long long high, long long& out)
{
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (!end || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    fleet::sim::ServerOptions options;
    // Zero marks a start time not given. The default depends on --manual-clock, which may come
    // later on the command line, so it is chosen after the loop.
    options.fleet.startTime = 0;
    std::string portFile;
    bool stopWithInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the word after the option and moves i onto it, so the loop's own increment lands
        // on the next option: with --port 8080 first, i goes from 1 to 2 here and then to 3. Call
        // it once per option, since each call consumes a word.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "fleet-sim-server: " << arg << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](long long low, long long high) {
            long long out = 0;
            const char* text = value();
            if (!readNumber(text, low, high, out)) {
                std::cerr << "fleet-sim-server: " << arg << " takes a number from " << low << " to " << high << "\n";
                std::exit(2);
            }
            return out;
        };
        if (arg == "--port")
            options.port = static_cast<int>(number(0, 65535));
        else if (arg == "--units")
            options.fleet.units = static_cast<int>(number(1, fleet::sim::FleetModel::maxUnits));
        else if (arg == "--seed")
            options.fleet.seed = static_cast<std::uint64_t>(number(0, 9223372036854775807LL));
        else if (arg == "--monitored")
            options.fleet.monitored = static_cast<int>(number(0, fleet::sim::FleetModel::maxUnits));
        else if (arg == "--group-units")
            options.fleet.groupUnits = true;
        else if (arg == "--google-service")
            options.googleService = true;
        else if (arg == "--video-service")
            options.videoService = true;
        else if (arg == "--video-media")
            options.videoMedia = true;
        else if (arg == "--no-cameras")
            options.fleet.cameras = false;
        else if (arg == "--local-names")
            options.fleet.localNames = true;
        else if (arg == "--escape-non-ascii")
            options.escapeNonAscii = true;
        else if (arg == "--user-messages")
            options.userMessages = static_cast<int>(number(0, 100));
        else if (arg == "--map-key")
            options.mapKey = value();
        else if (arg == "--tls")
            options.tls = true;
        else if (arg == "--cert-out")
            options.certificateOut = value();
        else if (arg == "--cert")
            options.certificatePath = value();
        else if (arg == "--key")
            options.keyPath = value();
        else if (arg == "--manual-clock")
            options.manualClock = true;
        else if (arg == "--start-time")
            options.fleet.startTime = static_cast<double>(number(0, 4102444800LL));
        else if (arg == "--control")
            options.control = true;
        else if (arg == "--token")
            options.token = value();
        else if (arg == "--auth-hash")
            options.authHash = value();
        else if (arg == "--user")
            options.fleet.userName = value();
        else if (arg == "--password")
            options.password = value();
        else if (arg == "--session-timeout")
            options.sessionTimeout = static_cast<double>(number(0, 86400 * 30));
        else if (arg == "--keep-alive")
            options.keepAliveSeconds = static_cast<int>(number(1, 3600));
        else if (arg == "--port-file")
            portFile = value();
        else if (arg == "--stop-with-stdin")
            stopWithInput = true;
        else if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "fleet-sim-server: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
    }
    // The two tests differ when exactly one path is set: --cert a.pem alone compares false with
    // true and exits with 2.
    if (options.certificatePath.empty() != options.keyPath.empty()) {
        std::cerr << "fleet-sim-server: --cert and --key go together\n";
        return 2;
    }
    // floor drops the fraction of the current second, so the clock starts on a whole second, as it
    // does with --start-time.
    if (options.fleet.startTime == 0)
        options.fleet.startTime =
            options.manualClock
                ? 1767268800
                : std::floor(
                      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());

    // Stop cleanly on SIGINT and SIGTERM: they are taken by sigwait on this thread only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to come before the
    // server is built. A thread with these signals unblocked could receive one, and the default
    // action would end the process without reaching stop().
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        fleet::sim::FleetServer server(options);
        if (!portFile.empty()) {
            // With port 0 the system picks, so the number comes from the server and not from
            // options. The temporary stream closes at the end of this statement, before the line
            // below is printed.
            std::ofstream(portFile) << server.port() << "\n";
        }
        // endl flushes, so a parent reading this through a pipe gets the line while the server
        // runs.
        std::cout << "fleet-sim-server listening on " << server.baseUrl() << " with " << options.fleet.units
                  << " units (seed " << options.fleet.seed << ")" << std::endl;
        // The thread is detached because it can still be blocked in read when a signal stops the
        // server; joining it would hold up the exit until input ended.
        if (stopWithInput) {
            // The signals are blocked on this thread too, so the SIGTERM it sends is the one
            // sigwait takes below.
            std::thread([] {
                char buffer[256];
                // The input itself is discarded. read gives 0 at the end of input and -1 on an
                // error, and either one ends the loop.
                while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
                }
                kill(getpid(), SIGTERM);
            }).detach();
        }
        int received = 0;
        // A signal that arrived after the mask was set is still pending and is taken here at once.
        // Which of the two came makes no difference to the stop.
        sigwait(&signals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "fleet-sim-server: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
