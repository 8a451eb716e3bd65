#pragma once

#include "Base/Json.hpp"
#include "Models/Item.hpp"
#include "Models/Unit.hpp"
#include "Notifications/AddNotificationTransferModel.hpp"
#include "Notifications/EditNotificationModule.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;

// The data flag with which the server sends a unit's message parameters; the step adds it for
// the rule's units and takes it away again when it goes.
constexpr std::uint64_t messageParametersFlag = 0x100000;
// How old a parameter may be and still be offered.
constexpr double messageParameterAge = 7 * 86400.0;

struct ParameterMessageRow {
    std::string name;
    bool isSelected = false;
    friend bool operator==(const ParameterMessageRow&, const ParameterMessageRow&) = default;
};

class ParameterMessageListViewInput {
public:
    virtual ~ParameterMessageListViewInput() = default;
    virtual void setupView() = 0;
    virtual void showRows(std::vector<ParameterMessageRow> rows) = 0;
    virtual void setSaveButtonHidden(bool hidden) = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
};

class ParameterMessageListRouterInput {
public:
    virtual ~ParameterMessageListRouterInput() = default;
    // The settings of a new rule, with the chosen parameter in its settings.
    virtual void openSettingsStep(std::shared_ptr<AddNotificationTransferModel> transferModel) = 0;
    // The settings of an existing rule; `output` hears the new ones.
    virtual void openSettingsStep(const Json& controlTypeSettings,
                                  std::weak_ptr<EditNotificationModuleOutput> output) = 0;
    virtual void close() = 0;
};

// The parameters the rule's units reported lately. Called on the main queue; results come back
// on it, and nothing after the interactor is gone.
class ParameterMessageListInteractorInput {
public:
    virtual ~ParameterMessageListInteractorInput() = default;
    // Subscribes the units to their parameters, reads them back from the store and collects them;
    // `selectedParam`, when no unit reports it, comes first. None when the server sent nothing.
    virtual void loadMessageParams(std::vector<std::int64_t> unitIds, std::string selectedParam,
                                   std::function<void(std::optional<std::vector<MessageParam>>)> completion) = 0;
    // The loaded parameters whose name holds the text, case aside; all for an empty text.
    virtual std::vector<MessageParam> search(const std::string& text) const = 0;
};

struct ParameterMessageListDependencies {
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    // The server's time now.
    std::function<double()> serverTime;
    std::shared_ptr<DispatchQueue> mainQueue;
    // Where the stored units are read and their parameters collected.
    std::shared_ptr<DispatchQueue> workQueue;
};

// The parameters of the units' last messages, learnt by adding the parameters flag to their
// subscription. When it goes it takes that flag away again (mode remove), for the same units,
// also when nothing loaded: what else the units are subscribed to stays as it was.
class ParameterMessageListInteractor final : public ParameterMessageListInteractorInput,
                                             public std::enable_shared_from_this<ParameterMessageListInteractor> {
public:
    // Every dependency is required (std::invalid_argument).
    explicit ParameterMessageListInteractor(ParameterMessageListDependencies dependencies);
    ~ParameterMessageListInteractor() override;

    void loadMessageParams(std::vector<std::int64_t> unitIds, std::string selectedParam,
                           std::function<void(std::optional<std::vector<MessageParam>>)> completion) override;
    std::vector<MessageParam> search(const std::string& text) const override;

    // The units' parameters in unit order, without those older than 7 days before `serverTime`
    // (one exactly 7 days old, or without a time, stays), the first of each name.
    static std::vector<MessageParam> collectMessageParams(const std::vector<Unit>& units, double serverTime);
    // The list with the rule's parameter first (timed now) when no unit reports it.
    static std::vector<MessageParam> withSelected(std::vector<MessageParam> params, const std::string& selectedParam,
                                                  double serverTime);

private:
    ParameterMessageListDependencies dependencies_;
    std::vector<std::int64_t> unitIds_;
    std::vector<MessageParam> messageParams_;
};

// The step on which a message-parameter rule's parameter is picked from the list or typed in
// the search (save takes the typed text). For a new rule (a transfer model) the choice goes to
// its settings and on to the settings step; for an existing one (its settings and units) the
// settings step opens over this one and back hands the settings to the editor. Main queue.
class ParameterMessageListPresenter final : public EditNotificationModuleOutput,
                                            public std::enable_shared_from_this<ParameterMessageListPresenter> {
public:
    ParameterMessageListPresenter(std::shared_ptr<ParameterMessageListInteractorInput> interactor,
                                  std::shared_ptr<ParameterMessageListRouterInput> router,
                                  std::shared_ptr<AddNotificationTransferModel> transferModel,
                                  std::optional<Json> controlTypeSettings,
                                  std::optional<std::vector<std::int64_t>> unitIds);

    void setView(std::weak_ptr<ParameterMessageListViewInput> view) { view_ = std::move(view); }
    void setModuleOutput(std::weak_ptr<EditNotificationModuleOutput> output) { moduleOutput_ = std::move(output); }

    void viewIsReady();
    void didTapBack();
    void didTapSave();
    void searchTextDidChange(const std::string& text);
    void didSelectRow(std::size_t index);

    // EditNotificationModuleOutput: the settings step of an existing rule.
    void didUpdateControlTypeSettings(const Json& settings) override;

    const std::vector<MessageParam>& messageParams() const { return messageParams_; }
    const std::optional<Json>& controlTypeSettings() const { return controlTypeSettings_; }

private:
    void show(std::vector<MessageParam> params);
    void choose(const std::string& name, bool fromRow);
    std::string selectedParam() const;

    std::shared_ptr<ParameterMessageListInteractorInput> interactor_;
    std::shared_ptr<ParameterMessageListRouterInput> router_;
    std::shared_ptr<AddNotificationTransferModel> transferModel_;
    std::optional<Json> controlTypeSettings_;
    std::optional<std::vector<std::int64_t>> unitIds_;
    std::weak_ptr<ParameterMessageListViewInput> view_;
    std::weak_ptr<EditNotificationModuleOutput> moduleOutput_;
    std::vector<MessageParam> messageParams_;
    std::string lastSearchTerm_;
};

} // namespace fleet
