#pragma once

#include "Storage/DataStorage.hpp"
#include "Storage/StoredRecord.hpp"

#include "StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fleet::test {

// The elements of a list described one by one, each followed by a comma.
template <class T, class Describe>
std::string joined(const std::vector<T>& values, Describe describe)
{
    std::string text;
    for (const auto& value : values)
        text += describe(value) + ",";
    return text;
}

// One update of a table of updates: its data, the stored record summed up afterwards and
// how many children it replaced.
struct UpdateCase {
    const char* what;
    Json data;
    std::string expected;
    std::size_t replaced;
};

// A store file of the app's schema, written and read on the test's thread.
class StoredRecordTest : public ::testing::Test {
protected:
    // Stores a new object with its children and gives it as stored.
    Object store(NewObject object)
    {
        Object stored;
        EXPECT_TRUE(
            storage->writeSync([&](Transaction& transaction) { stored = insert(transaction, std::move(object)); }));
        return stored;
    }
    // Stores the item that server data builds, in its stored form.
    template <class Item, class Init>
    void storeItem(const Json& data, Init init)
    {
        auto item = Item::fromJson(data);
        ASSERT_TRUE(item);
        store(init(*item));
    }
    // Applies an update to the stored object of that key the way the storage service does:
    // the record's update, then the owner written and the replaced children deleted.
    using Update = std::function<ReplacedChildren(Object&, const Json*, Transaction&)>;
    ReplacedChildren update(const std::string& className, std::int64_t id, const Json* data, const Update& apply)
    {
        ReplacedChildren replaced;
        EXPECT_TRUE(storage->writeSync([&](Transaction& transaction) {
            auto object = transaction.object(className, id);
            ASSERT_TRUE(object);
            replaced = apply(*object, data, transaction);
            commitUpdate(transaction, *object, replaced);
        }));
        return replaced;
    }
    std::unique_ptr<Store> open()
    {
        auto opened = storage->openStore();
        EXPECT_TRUE(opened);
        return opened;
    }
    // The stored object of that key, read back through a conversion.
    template <class Convert>
    auto read(const std::string& className, std::int64_t id, Convert convert)
    {
        auto opened = open();
        auto object = opened->object(className, id);
        EXPECT_TRUE(object) << className << " " << id;
        return convert(object.value_or(Object{className}), *opened);
    }
    std::size_t count(const std::string& className) { return open()->objects(className).size(); }

    TemporaryFolder folder;
    std::shared_ptr<DataStorage> storage = DataStorage::create(folder.path());
};

} // namespace fleet::test
