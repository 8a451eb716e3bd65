#include "CommandCheckboxRows.hpp"

namespace fleet {

void configure(CheckboxTableViewCell& cell, const CommandTemplateModel::CommandProp& commandModel)
{
    std::vector<std::string> values;
    for (const auto& value : commandModel.value.value_or(std::vector<CommandTemplateModel::Value>{}))
        values.push_back(value.n);
    cell.setup(QString::fromStdString(commandModel.label).toUpper(), values);
}

} // namespace fleet
