/*
 * Drives the list from which a rule's message parameter is picked, for a new rule held in a
 * transfer model or an existing one held as settings. Loading and typing both end in a search of
 * the interactor's list, whose result becomes the rows and the basis for row indexes. A tapped row
 * and the saved search text go through the same choice, which writes the name under "param" and
 * opens the settings step. For an existing rule, settings changed there come back here and reach
 * the editor on back.
 */
#include "Notifications/ParameterMessageListModule.hpp"

#include <stdexcept>

namespace fleet {

ParameterMessageListPresenter::ParameterMessageListPresenter(
    std::shared_ptr<ParameterMessageListInteractorInput> interactor,
    std::shared_ptr<ParameterMessageListRouterInput> router,
    std::shared_ptr<AddNotificationTransferModel> transferModel, std::optional<Json> controlTypeSettings,
    std::optional<std::vector<std::int64_t>> unitIds)
    : interactor_(std::move(interactor)), router_(std::move(router)), transferModel_(std::move(transferModel)),
      controlTypeSettings_(std::move(controlTypeSettings)), unitIds_(std::move(unitIds))
{
    // Only these two are required; the transfer model, settings and unit ids may each be absent,
    // and which are present decides how a choice is handled.
    if (!interactor_ || !router_)
        throw std::invalid_argument("ParameterMessageListPresenter needs an interactor and a router");
}

std::string ParameterMessageListPresenter::selectedParam() const
{
    // The type checks come first because get would throw on a value that is not a string. Anything
    // unusable gives an empty name, which the interactor takes as no chosen parameter.
    if (controlTypeSettings_ && controlTypeSettings_->is_object() && controlTypeSettings_->contains("param") &&
        (*controlTypeSettings_)["param"].is_string())
        return (*controlTypeSettings_)["param"].get<std::string>();
    return {};
}

void ParameterMessageListPresenter::viewIsReady()
{
    if (const auto view = view_.lock()) {
        view->setupView();
        view->setSaveButtonHidden(true);
        view->showLoading();
    }
    // A transfer model's units take precedence over the separately given ones; with neither, the
    // load runs with an empty list.
    auto ids = transferModel_ ? transferModel_->unitIds : unitIds_.value_or(std::vector<std::int64_t>{});
    std::weak_ptr<ParameterMessageListPresenter> weak = weak_from_this();
    interactor_->loadMessageParams(std::move(ids), selectedParam(),
                                   [weak](std::optional<std::vector<MessageParam>> params) {
                                       const auto self = weak.lock();
                                       if (!self)
                                           return;
                                       // The loading indicator goes away on failure too, while the
                                       // rows are left untouched in that case.
                                       if (const auto view = self->view_.lock())
                                           view->hideLoading();
                                       // A search typed while loading still narrows the list.
                                       if (params)
                                           self->show(self->interactor_->search(self->lastSearchTerm_));
                                   });
}

void ParameterMessageListPresenter::show(std::vector<MessageParam> params)
{
    // Kept in the same order as the rows sent to the view, since didSelectRow looks its index up
    // here.
    messageParams_ = std::move(params);
    const auto chosen = selectedParam();
    std::vector<ParameterMessageRow> rows;
    rows.reserve(messageParams_.size());
    for (const auto& param : messageParams_)
        rows.push_back({param.name, param.name == chosen});
    if (const auto view = view_.lock())
        view->showRows(std::move(rows));
}

void ParameterMessageListPresenter::searchTextDidChange(const std::string& text)
{
    lastSearchTerm_ = text;
    // Save takes the typed text, so it is offered only while there is some; didTapSave checks the
    // same condition again.
    if (const auto view = view_.lock())
        view->setSaveButtonHidden(text.empty());
    show(interactor_->search(text));
}

void ParameterMessageListPresenter::didSelectRow(std::size_t index)
{
    // The index counts within the filtered list: after a search that leaves two rows, 1 is the
    // second match and 2 is ignored.
    if (index < messageParams_.size())
        choose(messageParams_[index].name, true);
}

void ParameterMessageListPresenter::didTapSave()
{
    if (!lastSearchTerm_.empty())
        choose(lastSearchTerm_, false);
}

void ParameterMessageListPresenter::choose(const std::string& name, bool fromRow)
{
    // A new rule ends here: the shared model carries the choice onward, and other keys already in
    // its settings object are kept.
    if (transferModel_) {
        if (!transferModel_->controlTypeSettings.is_object())
            transferModel_->controlTypeSettings = Json::object();
        transferModel_->controlTypeSettings["param"] = name;
        router_->openSettingsStep(transferModel_);
        return;
    }
    // Must come before show, which reads the chosen name from these settings. For a tapped row,
    // name also refers into messageParams_, which show replaces, so it must not be used after that
    // call.
    if (controlTypeSettings_ && controlTypeSettings_->is_object())
        (*controlTypeSettings_)["param"] = name;
    if (fromRow)
        show(messageParams_); // the check mark moves to the chosen row
    router_->openSettingsStep(controlTypeSettings_.value_or(Json::object()), weak_from_this());
}

void ParameterMessageListPresenter::didTapBack()
{
    // The settings are handed over before the router closes the step. Without settings, as when
    // only a transfer model was given, back just closes.
    if (const auto output = moduleOutput_.lock(); output && controlTypeSettings_)
        output->didUpdateControlTypeSettings(*controlTypeSettings_);
    router_->close();
}

void ParameterMessageListPresenter::didUpdateControlTypeSettings(const Json& settings)
{
    // Replaces the settings as a whole, so a later back passes on exactly what the settings step
    // reported, its "param" included.
    controlTypeSettings_ = settings;
}

} // namespace fleet
