/*
 * Decides how a description page shows its text and carries a save through to whoever opened the
 * page. The constructor settles once whether the text counts as mark-up; viewIsReady then picks
 * the editor, the rendered page or plain text, and edit switches to the editor. Save hands the
 * text over with a callback: success stores the text and closes the page, while a failure leaves
 * it open for another try.
 */
#include "Geofences/GeofenceDescriptionPresenter.hpp"

namespace fleet {

GeofenceEditableDescriptionPresenter::GeofenceEditableDescriptionPresenter(
    GeofenceEditableDescriptionSubject subject, std::function<std::string(const std::string&)> htmlToText,
    std::function<void()> close)
    : subject_(std::move(subject)), close_(std::move(close))
{
    // Worked out once: the page keeps showing what it opened with while the text is edited.
    if (htmlToText && !subject_.model.value.empty())
        htmlDescription_ = htmlToText(subject_.model.value);
    // Both brackets must be present: "load < 5" has only one and stays plain text. Without a
    // converter or a description the string is empty, so this is false.
    containsHTML_ = htmlDescription_.find('<') != std::string::npos && htmlDescription_.find('>') != std::string::npos;
}

void GeofenceEditableDescriptionPresenter::viewIsReady()
{
    auto shown = view.lock();
    if (!shown)
        return;
    shown->setTitle(subject_.geofence ? subject_.geofence->name
                    : subject_.group  ? subject_.group->name
                                      : std::string());
    const std::string& text = subject_.model.value;
    // An empty description leaves nothing to read, so it opens in the editor even when
    // openEditable is off.
    if (subject_.openEditable || text.empty()) {
        shown->showText(text, true);
        shown->setEditButtonHidden(true);
        shown->setSaveButtonHidden(false);
        return;
    }
    if (containsHTML_)
        shown->showHTML(htmlDescription_);
    else
        shown->showText(text, false);
    shown->setEditButtonHidden(false);
    shown->setSaveButtonHidden(true);
}

void GeofenceEditableDescriptionPresenter::didChangeText(const std::string& text)
{
    if (moduleOutput.expired())
        return;
    // The comparison is with the stored value, not with what edit displayed: if stored mark-up was
    // shown as "Depot", typing "Depot" still counts as a change.
    if (auto shown = view.lock())
        shown->setSaveButtonHidden(text == subject_.model.value);
}

void GeofenceEditableDescriptionPresenter::edit(const std::string& shownText)
{
    auto shown = view.lock();
    if (!shown)
        return;
    if (containsHTML_)
        shown->hideHTML();
    shown->showText(shownText, true);
    shown->setEditButtonHidden(true);
}

void GeofenceEditableDescriptionPresenter::save(const std::string& text)
{
    if (saving_)
        return;
    // With no listener left, the text is only kept here and the page closes at once.
    auto output = moduleOutput.lock();
    if (!output) {
        subject_.model.value = text;
        close();
        return;
    }
    // Set before the call because the output may run the callback before saveDescription returns,
    // as its default does; set afterwards, the flag would stay true and block later saves.
    saving_ = true;
    if (auto shown = view.lock())
        shown->showLoading();
    NameValueViewModel saved = subject_.model;
    saved.value = text;
    std::weak_ptr<GeofenceEditableDescriptionPresenter> weak = weak_from_this();
    output->saveDescription(saved, subject_.geofence, subject_.group,
                            [weak, text](const std::optional<std::string>& failure) {
                                auto self = weak.lock();
                                // The answer may come after the page is gone, and is then ignored.
                                if (!self)
                                    return;
                                self->saving_ = false;
                                auto shown = self->view.lock();
                                if (shown)
                                    shown->hideLoading();
                                if (!failure) {
                                    self->subject_.model.value = text;
                                    self->close();
                                    return;
                                }
                                // The text stays as typed, and its save with it.
                                if (shown) {
                                    shown->setSaveButtonHidden(false);
                                    shown->showSaveFailure(*failure);
                                }
                            });
}

void GeofenceEditableDescriptionPresenter::close()
{
    if (close_)
        close_();
}

} // namespace fleet
