#pragma once

#include <string>

namespace fleet {

class TableViewCell;

// The owner of an editing cell, told the value the user chose.
class DefaultCellDelegate {
public:
    virtual ~DefaultCellDelegate() = default;
    virtual void cell(TableViewCell& cell, const std::string& didChangeValue) = 0;
};

} // namespace fleet
