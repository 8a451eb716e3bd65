/*
 * Renames a unit: checks the typed text, sends "item/update_name" and carries the confirmed name
 * into local storage. The presenter passes edits to the cell model, whose validation decides
 * whether saving is possible, and on save gives the name to the interactor, which answers with a
 * name or an error text. `viewIsReady` has to run first because it creates the model; before that,
 * edits are ignored and `save` just closes the screen. `isSaving_` holds back a second save until
 * the first has been answered.
 */
#include "Units/EditUnit/EditUnitModule.hpp"

#include "Network/ActionFactory.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/IcuSupport.hpp"
#include "Platform/Localization.hpp"
#include "Platform/TextHelpers.hpp"
#include "Storage/DataStorage.hpp"
#include "Storage/PushStorage.hpp"

#include <memory>

namespace fleet {

// The counter and the length limits both count through this function, so the number shown agrees
// with the check.
std::size_t characterCount(const std::string& text)
{
    return userPerceivedLength(text);
}

// `unitName` is the text being edited; the copy in `unit` keeps the name that `isSaveAllowed`
// compares it with.
EditUnitNameTableCellModel::EditUnitNameTableCellModel(const Unit& unit, bool isAllowsEditing,
                                                       const Localization& texts)
    : unitName(unit.name), unit(unit), isAllowsEditing(isAllowsEditing), texts_(texts)
{
}

// Takes a whole code point, so the caller has to decode the text first: U+201D is three bytes in
// UTF-8 and would not match byte by byte.
bool EditUnitNameTableCellModel::isIncorrectCharacter(char32_t c)
{
    return c == U'"' || c == U'\u201D' || c == U'{' || c == U'}' || c == U'\\';
}

std::string EditUnitNameTableCellModel::counterText() const
{
    return std::to_string(unitName ? characterCount(*unitName) : 0) + "/" + std::to_string(maxLength);
}

// Leaves `info` unset when there is nothing to complain about, which is what `isSaveAllowed` looks
// for. The minimum length is tested first, so a text that is too short gets that message even if
// it also holds a refused character.
void EditUnitNameTableCellModel::validate()
{
    if (!unitName) {
        info.reset();
        return;
    }
    const std::size_t count = characterCount(*unitName);
    if (count < minLength) {
        info = EditUnitNameInfo{texts_.text("UNIT_NAME_MIN_CHARACTERS"), false};
        return;
    }
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(unitName->data(), static_cast<int32_t>(unitName->size())));
    // Looking at the last byte is enough to find a trailing space, since in UTF-8 a space byte is
    // never part of a longer character. `back()` needs the check for an empty text.
    bool incorrect = count > maxLength || (!unitName->empty() && unitName->back() == ' ');
    for (int32_t i = 0; i < unicode.length() && !incorrect;) {
        const UChar32 c = unicode.char32At(i);
        incorrect = isIncorrectCharacter(static_cast<char32_t>(c));
        // ICU strings are UTF-16, so a code point above U+FFFF, such as an emoji, moves the index
        // by 2 and others by 1.
        i += U16_LENGTH(c);
    }
    if (incorrect)
        info = EditUnitNameInfo{texts_.text("INCORRECT_NAME"), true};
    else
        info.reset();
}

// Relies on `validate` having run since the last edit. Typing a change and then undoing it gives
// false again, because the name equals the unit's.
bool EditUnitNameTableCellModel::isSaveAllowed() const
{
    return !info && (!unitName || *unitName != unit.name);
}

// Takes the stored name from the reply. {"nm":"Van 7"} and {"error":0,"nm":"Van 7"} both give "Van
// 7", while {"error":0} alone fails with `noDataInResponse`.
Result<std::string, NetworkServiceError> parseUpdateNameReply(const NetworkResult& result)
{
    using R = Result<std::string, NetworkServiceError>;
    if (result.errorIf())
        return R::failure(NetworkServiceError::transportFailure(*result.errorIf()));
    const Json& reply = result.value();
    if (!reply.is_object())
        return R::failure(NetworkServiceError::of(NetworkServiceError::Kind::unexpectedNetworkResponse));
    if (auto error = reply.find("error"); error != reply.end()) {
        // Any "error" but the integer 0 is a failure: a code outside the table, a numeric text
        // or another kind of value included.
        if (!error->is_number_integer())
            return R::failure(NetworkServiceError::errorInResponse(TolvarJsonError::unknown));
        const std::int64_t code = error->get<std::int64_t>();
        if (code != 0)
            return R::failure(NetworkServiceError::errorInResponse(tolvarJsonError::fromCode(code)));
    }
    auto name = reply.find("nm");
    if (name == reply.end() || !name->is_string())
        return R::failure(NetworkServiceError::of(NetworkServiceError::Kind::noDataInResponse));
    return R::success(name->get<std::string>());
}

EditUnitInteractor::EditUnitInteractor(EditUnitDependencies dependencies, const Localization& texts)
    : dependencies_(std::move(dependencies)), texts_(texts)
{
}

void EditUnitInteractor::updateName(std::int64_t unitId, const std::string& name, Completion completion)
{
    auto queue = dependencies_.mainQueue;
    // Owns the queue and the completion, so the result is delivered even if the interactor is
    // gone. Without a queue the completion runs directly on the calling thread.
    auto finish = [queue, completion](std::optional<std::string> stored, std::optional<std::string> error) {
        if (!completion)
            return;
        if (queue)
            queue->async(
                [completion, stored = std::move(stored), error = std::move(error)] { completion(stored, error); });
        else
            completion(stored, error);
    };
    const auto user = dependencies_.currentUser ? dependencies_.currentUser() : std::nullopt;
    if (!user || !dependencies_.actions) {
        finish(std::nullopt, texts_.text("NOT_SIGNED_IN"));
        return;
    }
    dependencies_.actions
        ->makeAction(
            "item/update_name", Json{{"itemId", unitId}, {"name", name}},
            [weak = weak_from_this(), unitId, userId = user->id, finish, &texts = texts_](const NetworkResult& result) {
                auto reply = parseUpdateNameReply(result);
                if (!reply.isSuccess()) {
                    finish(std::nullopt, reply.error().localizedDescription(texts));
                    return;
                }
                // If the interactor is gone, the local updates are skipped, but the rename still
                // counts as done because the server accepted it.
                auto self = weak.lock();
                const std::string& stored = reply.value();
                if (self) {
                    // The server took the name; a store that could not keep it would show the
                    // old one, so the rename is not reported done.
                    if (self->dependencies_.storage && !self->dependencies_.storage->renameUnit(unitId, stored)) {
                        finish(std::nullopt, texts.text("RENAME_NOT_STORED"));
                        return;
                    }
                    // Reached only when the store did not refuse the name, so a failed local
                    // rename changes no push data and logs no event. `userId` is the user who
                    // started the rename, even if the session has changed since.
                    if (self->dependencies_.pushStorage)
                        self->dependencies_.pushStorage->updateUnitName(userId, unitId, stored);
                    if (self->dependencies_.logEvent)
                        self->dependencies_.logEvent("unit_change_name");
                }
                finish(stored, std::nullopt);
            })
        ->execute();
}

EditUnitPresenter::EditUnitPresenter(Unit unit, std::shared_ptr<EditUnitInteractor> interactor,
                                     std::shared_ptr<EditUnitRouterInput> router, const Localization& texts)
    : unit_(std::move(unit)), interactor_(std::move(interactor)), router_(std::move(router)), texts_(texts)
{
}

void EditUnitPresenter::viewIsReady()
{
    // Created before the view is looked up, so the model exists even when there is no view.
    // Editing is allowed when the unit's `uacl` shares a bit with `unitRenameAccess`.
    model_ = std::make_shared<EditUnitNameTableCellModel>(unit_, (unit_.uacl & unitRenameAccess) != 0, texts_);
    auto view = this->view.lock();
    if (!view)
        return;
    view->setupInitialState();
    view->configure(unit_.name, model_);
    view->setSaveEnabled(false);
}

void EditUnitPresenter::didChangeName(const std::string& text)
{
    if (!model_ || !model_->isAllowsEditing)
        return;
    model_->unitName = text;
    model_->validate();
    if (auto view = this->view.lock()) {
        view->updateInfo();
        // Text can still change during a save, but the button stays off until the answer arrives.
        view->setSaveEnabled(model_->isSaveAllowed() && !isSaving_);
    }
}

void EditUnitPresenter::save()
{
    if (isSaving_)
        return;
    // Has to come before the `isSaveAllowed` check, which is also false for an unchanged name and
    // would leave the screen open instead of closing it.
    if (!model_ || !model_->unitName || *model_->unitName == unit_.name) {
        if (router_)
            router_->close();
        return;
    }
    if (!model_->isSaveAllowed())
        return; // the line under the field already says what is wrong
    // Set before the call because `updateName` can complete before it returns, for example with no
    // user and no queue, and the completion clears the flag.
    isSaving_ = true;
    if (auto view = this->view.lock()) {
        view->setSaveEnabled(false);
        view->showLoading();
    }
    interactor_->updateName(
        unit_.id, *model_->unitName,
        [weak = weak_from_this()](std::optional<std::string> name, std::optional<std::string> error) {
            auto self = weak.lock();
            if (!self)
                return;
            // Cleared on success and failure alike; otherwise `save` would return at once on the
            // next try.
            self->isSaving_ = false;
            auto view = self->view.lock();
            if (view)
                view->hideLoading();
            if (name) {
                if (self->router_)
                    self->router_->close();
                return;
            }
            // The screen stays with what was typed, so the user can try again.
            if (view) {
                view->showError(error.value_or(self->texts_.text("RENAME_FAILED")));
                // Asks the model again, since the text may have been edited while the request was
                // under way.
                view->setSaveEnabled(self->model_->isSaveAllowed());
            }
        });
}

void EditUnitPresenter::back()
{
    if (router_)
        router_->close();
}

} // namespace fleet
