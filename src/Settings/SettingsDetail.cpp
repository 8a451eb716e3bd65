#include "SettingsDetail.hpp"

#include <algorithm>

namespace fleet {

SettingsDetailPresenter::SettingsDetailPresenter(SettingsViewModel row,
                                                 std::weak_ptr<SettingsDetailModuleOutput> output)
    : workingCopy_(std::move(row)), output_(std::move(output))
{
}

std::optional<std::size_t> SettingsDetailPresenter::checkedIndex() const
{
    if (!workingCopy_.values)
        return std::nullopt;
    const auto& values = *workingCopy_.values;
    const auto found = std::find(values.begin(), values.end(), workingCopy_.currentValue);
    if (found == values.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - values.begin());
}

void SettingsDetailPresenter::select(std::size_t index)
{
    workingCopy_.currentValue = index < count() ? value(index) : std::string();
    if (auto output = output_.lock())
        output->settingsDetailDidSelect(workingCopy_);
}

void SettingsDetailPresenter::finish(const std::function<void()>& pop)
{
    if (auto output = output_.lock())
        output->settingsDetailDidFinish(workingCopy_);
    if (pop)
        pop();
}

} // namespace fleet
