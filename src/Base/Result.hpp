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

    bool isSuccess() const { return storage_.index() == 0; }
    const Value& value() const { return std::get<0>(storage_); }
    Value& value() { return std::get<0>(storage_); }
    const Error& error() const { return std::get<1>(storage_); }
    const Value* valueIf() const { return std::get_if<0>(&storage_); }
    const Error* errorIf() const { return std::get_if<1>(&storage_); }

private:
    template <std::size_t Index, class T>
    Result(std::in_place_index_t<Index> index, T&& item) : storage_(index, std::forward<T>(item))
    {
    }

    std::variant<Value, Error> storage_;
};

} // namespace fleet
