#pragma once

#include "Models/CommandTemplateModel.hpp"

#include <string>
#include <vector>

namespace fleet {

// The row a parameter of the form is shown in.
enum class CommandCellKind {
    textField, // `text`
    textArea,  // `textarea` and `file`
    checkbox,  // a list kind whose choices show in the row
    push       // a list kind whose choices open the value picker
};

// One row of the parameter form: its parameter and the parameter's current value, which is what
// the row shows; the form's screen fills its cell from it and reports each change back.
class CommandTableCellController {
public:
    CommandTableCellController(CommandCellKind kind, CommandTemplateModel::CommandProp item);

    CommandCellKind kind() const { return kind_; }
    const CommandTemplateModel::CommandProp& item() const { return item_; }

    // A text row starts with the parameter's `default`; a list row with the name of the choice
    // whose value is the `default`, else empty.
    std::string currentValue;

    // Whether the value may be sent: filled when the parameter is required, and for a text row a
    // whole number or a decimal number when `validate` asks for one, and no longer than
    // `maxLength` (user-perceived characters).
    bool isValid() const;
    // Whether a text row may take this text, typed or pasted: no longer than `maxLength`. Longer
    // input is refused whole.
    bool accepts(const std::string& text) const;
    // What is sent: the value of the choice named by the current value, else the value itself.
    std::string sentValue() const;
    // The text area of a "path" parameter offers to paste the clipboard.
    bool showsPasteButton() const;
    // The label without its colons: the push row's header (in capitals) and the picker's title.
    std::string labelWithoutColons() const;

private:
    CommandCellKind kind_;
    CommandTemplateModel::CommandProp item_;
};

// One controller per parameter of a kind that has a row, in parameter order: `label`,
// `checkbox`, `latlon` and `unknown` parameters have none. A list kind opens the value picker
// when it has four choices or more in a template of more than one parameter, and shows its
// choices in the row otherwise.
std::vector<CommandTableCellController>
makeCellControllers(const std::vector<CommandTemplateModel::CommandProp>& props);

// Every row's sent value, in row order.
std::vector<std::string> parameterValues(const std::vector<CommandTableCellController>& controllers);

// Whether a text is a whole number ("-12", "+3") or a decimal number ("1.5", "-.5", "2.").
bool isIntegerText(std::string_view text);
bool isDecimalText(std::string_view text);

// What the value picker shows: the parameter's choices with the current one.
struct CommandDetailViewModel {
    struct Value {
        std::string key;   // the choice's name, shown and reported
        std::string value; // the choice's value
        friend bool operator==(const Value&, const Value&) = default;
    };
    std::string id;
    std::string title; // the label without its colons
    std::string currentValue;
    std::vector<Value> values;
    friend bool operator==(const CommandDetailViewModel&, const CommandDetailViewModel&) = default;
};
CommandDetailViewModel detailViewModel(const CommandTableCellController& controller);

// The value picker's report of a choice, heard by the parameter form.
class CommandDetailViewControllerDelegate {
public:
    virtual ~CommandDetailViewControllerDelegate() = default;
    virtual void didSelectValue(const std::string& key, const std::string& propId) = 0;
};

} // namespace fleet
