#pragma once

#include "Commons/Views/CheckboxTableViewCell.hpp"
#include "Models/CommandTemplateModel.hpp"

namespace fleet {

// Sets the kit's checkbox cell up as a command parameter that takes one of its values: the
// label in capitals over the values' names.
void configure(CheckboxTableViewCell& cell, const CommandTemplateModel::CommandProp& commandModel);

} // namespace fleet
