#pragma once

#include "Models/Unit.hpp"
#include "Models/User.hpp"
#include "Network/NetworkRequest.hpp"
#include "Network/NetworkServiceError.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;
class Localization;
class PushStorage;

// The rename screen of a unit: one row with the name field, its counter and a line of
// information or error under it; save is enabled while the typed name is acceptable and new.

// The access bit that lets the user rename the unit.
constexpr std::uint64_t unitRenameAccess = 0x10;

// The information line under the field.
struct EditUnitNameInfo {
    std::string text;
    bool isError = false;
    friend bool operator==(const EditUnitNameInfo&, const EditUnitNameInfo&) = default;
};

// The name row's model: the name as typed and its check.
class EditUnitNameTableCellModel {
public:
    static constexpr std::size_t maxLength = 50;
    static constexpr std::size_t minLength = 4;

    // `texts` outlives the model.
    EditUnitNameTableCellModel(const Unit& unit, bool isAllowsEditing, const Localization& texts);

    std::optional<std::string> unitName;
    std::optional<EditUnitNameInfo> info;
    const Unit unit;
    const bool isAllowsEditing;

    // "12/50": user-perceived characters, not bytes.
    std::string counterText() const;
    // Refreshes `info`: under 4 characters a hint; a quotation mark (U+0022 or U+201D), a
    // curly bracket, a backslash, a trailing space or more than 50 characters an error.
    void validate();
    // No info and a name other than the unit's.
    bool isSaveAllowed() const;

    // The characters a name may not contain.
    static bool isIncorrectCharacter(char32_t c);

private:
    const Localization& texts_;
};

// User-perceived characters (grapheme clusters) of a UTF-8 text.
std::size_t characterCount(const std::string& text);

class EditUnitViewInput {
public:
    virtual ~EditUnitViewInput() = default;
    virtual void setupInitialState() = 0;
    virtual void configure(const std::string& title, std::shared_ptr<EditUnitNameTableCellModel> model) = 0;
    virtual void setSaveEnabled(bool isEnabled) = 0;
    // Redraws the information line and the counter.
    virtual void updateInfo() = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // The rename failed: the screen stays open with the reason.
    virtual void showError(const std::string& text) = 0;
};

class EditUnitViewOutput {
public:
    virtual ~EditUnitViewOutput() = default;
    virtual void viewIsReady() = 0;
    virtual void didChangeName(const std::string& text) = 0;
    virtual void save() = 0;
    virtual void back() = 0;
};

class EditUnitRouterInput {
public:
    virtual ~EditUnitRouterInput() = default;
    virtual void close() = 0;
};

struct EditUnitDependencies {
    std::shared_ptr<DispatchQueue> mainQueue;
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<PushStorage> pushStorage;
    std::function<std::optional<User>()> currentUser;
    std::function<void(const std::string&)> logEvent;
};

// The reply of "item/update_name": the name the server stored ("nm"), or the failure. A code
// the error table does not know is still a failure (the server's "unknown" error).
Result<std::string, NetworkServiceError> parseUpdateNameReply(const NetworkResult& result);

// Sends the rename and, when it succeeds, writes the stored name into the main store and the
// received messages and logs "unit_change_name". Without a signed-in user nothing is sent.
// The completion runs on the main queue with the stored name or the failure's text.
class EditUnitInteractor final : public std::enable_shared_from_this<EditUnitInteractor> {
public:
    // `texts` outlives the interactor.
    EditUnitInteractor(EditUnitDependencies dependencies, const Localization& texts);
    using Completion = std::function<void(std::optional<std::string> name, std::optional<std::string> error)>;
    void updateName(std::int64_t unitId, const std::string& name, Completion completion);

private:
    const EditUnitDependencies dependencies_;
    const Localization& texts_;
};

// Main queue only; the reply's follow-up holds the presenter weakly.
class EditUnitPresenter final : public EditUnitViewOutput, public std::enable_shared_from_this<EditUnitPresenter> {
public:
    // `texts` outlives the presenter.
    EditUnitPresenter(Unit unit, std::shared_ptr<EditUnitInteractor> interactor,
                      std::shared_ptr<EditUnitRouterInput> router, const Localization& texts);

    std::weak_ptr<EditUnitViewInput> view;
    const std::shared_ptr<EditUnitNameTableCellModel>& model() const { return model_; }
    bool isSaving() const { return isSaving_; }

    void viewIsReady() override;
    void didChangeName(const std::string& text) override;
    void save() override;
    void back() override;

private:
    const Unit unit_;
    const std::shared_ptr<EditUnitInteractor> interactor_;
    const std::shared_ptr<EditUnitRouterInput> router_;
    std::shared_ptr<EditUnitNameTableCellModel> model_;
    bool isSaving_ = false;
    const Localization& texts_;
};

} // namespace fleet
