#pragma once

#include "Settings/SettingsModule.hpp"

#include <functional>
#include <memory>

namespace fleet {

// A choice list of one settings row: its values with a checkmark at the current one. Every
// choice is reported at once; leaving gives the last one back (there is no cancel). Main queue.
class SettingsDetailPresenter {
public:
    SettingsDetailPresenter(SettingsViewModel row, std::weak_ptr<SettingsDetailModuleOutput> output);

    const SettingsViewModel& workingCopy() const { return workingCopy_; }
    const std::string& title() const { return workingCopy_.title; }
    std::size_t count() const { return workingCopy_.values ? workingCopy_.values->size() : 0; }
    const std::string& value(std::size_t index) const { return workingCopy_.values->at(index); }
    // The row of the current value; none when it is none of the values.
    std::optional<std::size_t> checkedIndex() const;

    void select(std::size_t index);
    // The list closes: the output hears the last choice, then `pop` runs.
    void finish(const std::function<void()>& pop);

private:
    SettingsViewModel workingCopy_;
    std::weak_ptr<SettingsDetailModuleOutput> output_;
};

} // namespace fleet
