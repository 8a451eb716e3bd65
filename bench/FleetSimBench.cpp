// The simulated fleet server under a full fleet: a poll every 10 s must never fall behind.
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "FleetServer.hpp"
#include "server/FormEncoding.hpp"

namespace {

using nlohmann::json;

// Signs in and subscribes every unit in the constructor, before a benchmark's timed loop. The
// server is declared ahead of the client because the client needs its port, and so it is also
// destroyed after it.
struct Fleet {
    explicit Fleet(int units)
        : server([units] {
              fleet::sim::ServerOptions options;
              options.fleet.units = units;
              options.manualClock = true;
              return options;
          }()),
          client("127.0.0.1", server.port())
    {
        client.set_read_timeout(60, 0);
        // A failed sign-in ends the run here: without an "eid" string the conversion to
        // std::string throws.
        sid = post("/tolvar/ajax.html?svc=token%2Flogin", R"({"token":"fleet-sim-demo-token"})")["eid"];
        post("/tolvar/ajax.html?sid=" + sid + "&svc=core%2Fupdate_data_flags",
             R"({"spec":[{"type":"type","data":"avl_unit","mode":0,"flags":2098739}]})");
    }
    // Gives null when no reply came and a discarded value when the body is not JSON, as parsing is
    // told not to throw.
    json post(const std::string& path, const std::string& params)
    {
        auto reply = client.Post(path, params.empty() ? std::string() : "params=" + fleet::test::percentEncode(params),
                                 "application/x-www-form-urlencoded");
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }

    fleet::sim::FleetServer server;
    httplib::Client client;
    std::string sid;
};

// One poll 10 s after the last, over HTTP, with every unit subscribed.
void BM_PollFullFleet(benchmark::State& state)
{
    Fleet fleet(static_cast<int>(state.range(0)));
    std::size_t events = 0;
    for (auto _ : state) {
        // Moves the server's manual clock, so no real ten seconds pass. The timed step holds this
        // advance, the HTTP exchange and the parsing of the reply.
        fleet.server.advance(10);
        events += fleet.post("/avl_evts?sid=" + fleet.sid, "")["events"].size();
    }
    // An average over all polls: 3,000 events in 3 iterations give 1,000.
    state.counters["events/poll"] =
        benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PollFullFleet)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Subscribing the whole fleet at sign-in, the largest reply of a session.
void BM_SubscribeFullFleet(benchmark::State& state)
{
    Fleet fleet(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fleet.post("/tolvar/ajax.html?sid=" + fleet.sid + "&svc=core%2Fupdate_data_flags",
                       R"({"spec":[{"type":"type","data":"avl_unit","mode":0,"flags":2098739}]})"));
}
BENCHMARK(BM_SubscribeFullFleet)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
