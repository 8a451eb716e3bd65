#pragma once

#include "Commons/NameValueViewModel.hpp"
#include "Models/Geofence.hpp"
#include "Models/GeofenceGroup.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

// The description page of a geofence or a group: the text shown as rendered mark-up, as text to
// read, or in the editor. Main queue only.
class GeofenceEditableDescriptionViewInput {
public:
    virtual ~GeofenceEditableDescriptionViewInput() = default;
    virtual void setTitle(const std::string& title) = 0;
    // Mark-up rendered as a page that runs no script and fetches nothing.
    virtual void showHTML(const std::string& html) = 0;
    // The text as it stands; editable takes the keys.
    virtual void showText(const std::string& text, bool editable) = 0;
    virtual void hideHTML() = 0;
    virtual void setEditButtonHidden(bool hidden) = 0;
    virtual void setSaveButtonHidden(bool hidden) = 0;
    // While a save is under way.
    virtual void showLoading() {}
    virtual void hideLoading() {}
    // A save that failed, and that saving again tries again.
    virtual void showSaveFailure(const std::string& /*message*/) {}
};

// Who opened the page hears the saved text: first with the geofence it was opened for (none from
// an editor), then with the group (none for a geofence). Each has an empty default.
class GeofenceEditableDescriptionModuleOutput {
public:
    // How a save went: none when it was saved, else why not.
    using Finished = std::function<void(const std::optional<std::string>& failure)>;

    virtual ~GeofenceEditableDescriptionModuleOutput() = default;
    virtual void descriptionDidChange(const NameValueViewModel&, const std::optional<Geofence>&) {}
    virtual void descriptionDidChange(const NameValueViewModel&, const std::optional<GeofenceGroup>&) {}
    // The save of the text: an opener that sends it to the server tells `finished` how that
    // went; by default it hears the text as above, and that is all.
    virtual void saveDescription(const NameValueViewModel& model, const std::optional<Geofence>& geofence,
                                 const std::optional<GeofenceGroup>& group, Finished finished)
    {
        descriptionDidChange(model, geofence);
        descriptionDidChange(model, group);
        finished(std::nullopt);
    }
};

struct GeofenceEditableDescriptionSubject {
    NameValueViewModel model; // its value is the description
    std::optional<Geofence> geofence;
    std::optional<GeofenceGroup> group;
    // The editors open the page ready to type; the lists open it to read.
    bool openEditable = false;
};

// The page's logic. A description is read as mark-up once (character references decoded, so
// escaped mark-up becomes real tags); when that text still holds both "<" and ">" it shows
// rendered, otherwise the description shows as it was written. Edit shows the text that was
// on screen, in the editor; save shows while the text differs from the saved one. Save tells the
// opener (geofence first, then group) and closes once the opener saved it; a failed save keeps
// the page with the text typed, says why, and save tries again. Back only closes.
class GeofenceEditableDescriptionPresenter final
    : public std::enable_shared_from_this<GeofenceEditableDescriptionPresenter> {
public:
    // `htmlToText` reads mark-up without fetching anything (empty when it cannot be read).
    GeofenceEditableDescriptionPresenter(GeofenceEditableDescriptionSubject subject,
                                         std::function<std::string(const std::string&)> htmlToText,
                                         std::function<void()> close);

    std::weak_ptr<GeofenceEditableDescriptionViewInput> view;
    std::weak_ptr<GeofenceEditableDescriptionModuleOutput> moduleOutput;

    void viewIsReady();
    void didChangeText(const std::string& text);
    void edit(const std::string& shownText);
    void save(const std::string& text);
    void close();

    const std::string& description() const { return subject_.model.value; }
    const std::string& htmlDescription() const { return htmlDescription_; }
    bool containsHTML() const { return containsHTML_; }

private:
    GeofenceEditableDescriptionSubject subject_;
    std::function<void()> close_;
    std::string htmlDescription_;
    bool containsHTML_ = false;
    bool saving_ = false;
};

} // namespace fleet
