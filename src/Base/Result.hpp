#pragma once

#include <utility>
#include <variant>

namespace fleet {

// Either the value of a success or the error of a failure.
template <class Value, class Error>
class Result {
public:
    static Result success(Value value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(Error error) { return Result(std::in_place_index<1>, std::move(error)); }
    // A success that reads `value` where it lies, for handing one part of a larger reply to
    // a handler without copying it; `value` must outlive the result. Whatever copies or moves
    // the result, or asks for its value to change, gets a copy of its own.
    static Result borrowing(const Value& value) { return Result(std::in_place_index<2>, &value); }

    Result(const Result& other) : storage_(owned(other.storage_)) {}
    Result(Result&& other) noexcept(
        std::is_nothrow_move_constructible_v<Value>&& std::is_nothrow_move_constructible_v<Error>)
        : storage_(owned(std::move(other.storage_)))
    {
    }
    Result& operator=(const Result& other)
    {
        if (this != &other)
            storage_ = owned(other.storage_);
        return *this;
    }
    Result& operator=(Result&& other)
    {
        if (this != &other)
            storage_ = owned(std::move(other.storage_));
        return *this;
    }
    ~Result() = default;

    bool isSuccess() const { return storage_.index() != 1; }
    const Value& value() const
    {
        if (const auto* borrowed = std::get_if<2>(&storage_))
            return **borrowed;
        return std::get<0>(storage_);
    }
    Value& value()
    {
        if (const auto* borrowed = std::get_if<2>(&storage_))
            storage_.template emplace<0>(**borrowed);
        return std::get<0>(storage_);
    }
    const Error& error() const { return std::get<1>(storage_); }
    const Value* valueIf() const
    {
        if (const auto* borrowed = std::get_if<2>(&storage_))
            return *borrowed;
        return std::get_if<0>(&storage_);
    }
    const Error* errorIf() const { return std::get_if<1>(&storage_); }

private:
    using Storage = std::variant<Value, Error, const Value*>;

    template <std::size_t Index, class T>
    Result(std::in_place_index_t<Index> index, T&& item) : storage_(index, std::forward<T>(item))
    {
    }

    static Storage owned(const Storage& storage)
    {
        if (const auto* borrowed = std::get_if<2>(&storage))
            return Storage(std::in_place_index<0>, **borrowed);
        return storage;
    }
    static Storage owned(Storage&& storage)
    {
        if (const auto* borrowed = std::get_if<2>(&storage))
            return Storage(std::in_place_index<0>, **borrowed);
        return std::move(storage);
    }

    Storage storage_;
};

} // namespace fleet
