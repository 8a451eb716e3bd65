/*
 * Turns the parameters of a command template into editable cells, checks what they hold and gives
 * the values to send. makeCellControllers picks a kind for each parameter it supports, and the
 * constructor fills in the default. A cell with choices keeps the name of the chosen one in
 * currentValue, and sentValue turns that name back into the choice's value.
 */
#include "Commands/CommandCells.hpp"

#include "Platform/TextHelpers.hpp"

#include <algorithm>
#include <cctype>

namespace fleet {
namespace {

std::string withoutColons(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    return text;
}

std::size_t digitsAt(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    return end - at;
}

std::size_t signLength(std::string_view text)
{
    return !text.empty() && (text.front() == '-' || text.front() == '+') ? 1 : 0;
}

} // namespace

bool isIntegerText(std::string_view text)
{
    const std::size_t sign = signLength(text);
    const std::size_t digits = digitsAt(text, sign);
    // The digits must reach the end of the text: "-12" passes with 1 + 2 = 3 characters, "12a"
    // stops after 2 and "+" has no digit.
    return digits > 0 && sign + digits == text.size();
}

bool isDecimalText(std::string_view text)
{
    std::size_t at = signLength(text);
    const std::size_t whole = digitsAt(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digitsAt(text, at + 1);
        at += 1 + fraction;
    }
    // A digit on one side of the point is enough, so "5." and ".5" pass; "-." has none, and "1e5"
    // stops at the "e".
    return whole + fraction > 0 && at == text.size();
}

CommandTableCellController::CommandTableCellController(CommandCellKind kind, CommandTemplateModel::CommandProp item)
    : kind_(kind), item_(std::move(item))
{
    if (kind_ == CommandCellKind::textField || kind_ == CommandCellKind::textArea) {
        currentValue = item_.defaultValue.value_or("");
    } else if (item_.defaultValue && item_.value) {
        // The default is given as a choice's value, but the cell holds names, so it is looked up
        // here; a default that matches no choice sets nothing.
        const auto& choices = *item_.value;
        const auto found = std::find_if(choices.begin(), choices.end(),
                                        [&](const auto& choice) { return choice.v == *item_.defaultValue; });
        if (found != choices.end())
            currentValue = found->n;
    }
}

bool CommandTableCellController::isValid() const
{
    if (item_.require && *item_.require != 0 && currentValue.empty())
        return false;
    // Cells with choices answer only to the required check above; length and number form concern
    // the two text kinds.
    if (kind_ != CommandCellKind::textField && kind_ != CommandCellKind::textArea)
        return true;
    if (!accepts(currentValue))
        return false;
    // A text that may be empty passes here, before the number checks, which would refuse it for
    // having no digit.
    if (currentValue.empty() || !item_.validate)
        return true;
    switch (*item_.validate) {
    case CommandValidationType::integer:
        return isIntegerText(currentValue);
    case CommandValidationType::float_:
        return isDecimalText(currentValue);
    case CommandValidationType::none:
        break;
    }
    return true;
}

bool CommandTableCellController::accepts(const std::string& text) const
{
    if (!item_.maxLength)
        return true;
    // The sign is tested before the cast, which would make a huge limit of -1; a negative maximum
    // therefore refuses every text, even an empty one.
    return *item_.maxLength >= 0 && userPerceivedLength(text) <= static_cast<std::size_t>(*item_.maxLength);
}

std::string CommandTableCellController::sentValue() const
{
    // When two choices share a name, the first one's value is sent. Text that matches no name goes
    // out as it stands, as it does in a cell without choices.
    if (item_.value)
        for (const auto& choice : *item_.value)
            if (choice.n == currentValue)
                return choice.v;
    return currentValue;
}

bool CommandTableCellController::showsPasteButton() const
{
    return kind_ == CommandCellKind::textArea && item_.id == "path";
}

std::string CommandTableCellController::labelWithoutColons() const
{
    return withoutColons(item_.label);
}

std::vector<CommandTableCellController> makeCellControllers(const std::vector<CommandTemplateModel::CommandProp>& props)
{
    std::vector<CommandTableCellController> controllers;
    for (const auto& prop : props) {
        switch (prop.type) {
        case CommandUIType::text:
            controllers.emplace_back(CommandCellKind::textField, prop);
            break;
        case CommandUIType::textarea:
        case CommandUIType::file:
            controllers.emplace_back(CommandCellKind::textArea, prop);
            break;
        case CommandUIType::list:
        case CommandUIType::multilist:
        case CommandUIType::radios: {
            // Four choices beside another parameter give a push cell; three choices, or any number
            // in a command's only parameter, give a checkbox cell.
            const bool manyChoices = prop.value && prop.value->size() >= 4 && props.size() > 1;
            controllers.emplace_back(manyChoices ? CommandCellKind::push : CommandCellKind::checkbox, prop);
            break;
        }
        // These types get no cell, so the controllers, and the values parameterValues takes from
        // them in the same order, can be fewer than `props`; an index into one list need not fit
        // the other.
        case CommandUIType::label:
        case CommandUIType::checkbox:
        case CommandUIType::latlon:
        case CommandUIType::unknown:
            break;
        }
    }
    return controllers;
}

std::vector<std::string> parameterValues(const std::vector<CommandTableCellController>& controllers)
{
    std::vector<std::string> values;
    values.reserve(controllers.size());
    for (const auto& controller : controllers)
        values.push_back(controller.sentValue());
    return values;
}

CommandDetailViewModel detailViewModel(const CommandTableCellController& controller)
{
    CommandDetailViewModel model;
    model.id = controller.item().id;
    model.title = withoutColons(controller.item().label);
    model.currentValue = controller.currentValue;
    if (controller.item().value)
        for (const auto& choice : *controller.item().value)
            model.values.push_back({choice.n, choice.v});
    return model;
}

} // namespace fleet
