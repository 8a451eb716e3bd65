#pragma once

namespace fleet {

// A cell built in code that shows one row model.
template <class Model>
class ConfigurableCell {
public:
    using DataType = Model;
    virtual ~ConfigurableCell() = default;
    virtual void configure(const DataType& model) = 0;
};

} // namespace fleet
