// The writer that the store's crash test kills: units stored once, then poll batches, each in
// one transaction that also stores the batch's mark; after each commit the batch number goes to
// the channel. It runs as a program of its own, started by fork and exec, so that it begins with
// none of the test's threads and none of the locks they held when the test forked.
//   usage: store_crash_writer FOLDER CHANNEL_FD
#include "Storage/DataStorage.hpp"
#include "Storage/RlmUnit.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int64_t unitsPerBatch = 50;
constexpr std::int64_t batchMarks = 1000000;

} // namespace

int main(int argc, char** argv)
{
    using namespace fleet;
    if (argc != 3)
        return 64;
    const int channel = std::atoi(argv[2]);
    auto store = Store::open(DataStorage::makeConfiguration(argv[1]));
    if (!store)
        return 2;
    bool stored = store->write([](Transaction& transaction) {
        for (std::int64_t id = 1; id <= unitsPerBatch; ++id)
            transaction.add(RlmUnit::className,
                            {{"id", id}, {"name", "Unit " + std::to_string(id)}, {"sensors", Json::array()}});
    });
    if (!stored)
        return 3;
    for (std::int32_t batch = 1;; ++batch) {
        bool committed = store->write([batch](Transaction& transaction) {
            for (std::int64_t id = 1; id <= unitsPerBatch; ++id) {
                Json sensors = Json::object();
                for (int i = 1; i <= 12; ++i)
                    sensors[std::to_string(i)] = {
                        {"id", i}, {"n", "s"}, {"t", "custom"}, {"c", "{}"}, {"v", std::to_string(batch)}};
                RlmUnit::apply(
                    transaction, id,
                    {{"pos", {{"x", 1}, {"y", 2}, {"z", 0}, {"s", batch % 90}, {"c", 0}, {"sc", 9}, {"t", batch}}},
                     {"lmsg", {{"t", batch}}},
                     {"sens", sensors},
                     {"cnm", batch}});
            }
            transaction.add("TypeMap", {{"id", batchMarks + batch}, {"typeCode", batch}});
        });
        if (!committed)
            return 4;
        if (write(channel, &batch, sizeof batch) != static_cast<ssize_t>(sizeof batch))
            return 5;
    }
}
