#pragma once

#include "Base/ObservationToken.hpp"
#include "Maps/MapsModule.hpp"
#include "Models/Item.hpp"
#include "Models/XJNotification.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace fleet {

class DataStorage;
class DispatchQueue;

// Presenter to the details screen of one message. Main queue only.
class NotificationDetailsViewInput {
public:
    virtual ~NotificationDetailsViewInput() = default;
    // The header's title: the notification's name.
    virtual void setName(const std::string& name) = 0;
    virtual void setUnitName(const std::string& name) = 0;
    // The unit's icon; none clears it.
    virtual void setIcon(const std::optional<ItemImage>& image) = 0;
    virtual void setTime(const std::string& time) = 0;
    // The message as the server wrote it; the screen shows it as plain text with its links.
    virtual void setMessage(const std::string& message) = 0;
    // Puts the text on the clipboard and shows "VALUE_COPIED_TO_CLIPBOARD" for 2 s.
    virtual void copyToClipboard(const std::string& text) = 0;
};

class NotificationDetailsViewOutput {
public:
    virtual ~NotificationDetailsViewOutput() = default;
    virtual void viewIsReady() = 0;
    // A click on the panel, or on the text outside its links.
    virtual void showNotificationOnMap() = 0;
    virtual void didTapBack() = 0;
    virtual void copyMessage() = 0;
};

class NotificationDetailsRouterInput {
public:
    virtual ~NotificationDetailsRouterInput() = default;
    // Makes the screen's map module and places it in the screen; none when the screen is gone.
    virtual std::shared_ptr<MapsModuleInput> embedMap(std::weak_ptr<MapsModuleOutput> output) = 0;
    // Leaves the screen.
    virtual void close() = 0;
};

// The unit's name and icon as the store has them; may be called on any thread.
class NotificationDetailsInteractorOutput {
public:
    virtual ~NotificationDetailsInteractorOutput() = default;
    virtual void didUpdateUnit(std::optional<ItemImage> image, std::optional<std::string> name) = 0;
};

// Observes one unit in the main store: its name and icon, at once and after each change, until
// the interactor goes or observes another unit. A unit that is not stored tells nothing; a
// store error changes nothing.
class NotificationDetailsInteractor final : public std::enable_shared_from_this<NotificationDetailsInteractor> {
public:
    explicit NotificationDetailsInteractor(std::shared_ptr<DataStorage> storage);
    ~NotificationDetailsInteractor();

    void setOutput(std::weak_ptr<NotificationDetailsInteractorOutput> output) { output_ = std::move(output); }
    void observeUnit(std::int64_t unitId);

private:
    std::shared_ptr<DataStorage> storage_;
    std::weak_ptr<NotificationDetailsInteractorOutput> output_;
    // The token arrives on the store's result thread.
    struct Observation {
        std::mutex mutex;
        std::uint64_t generation = 0;
        ObservationToken token;
    };
    std::shared_ptr<Observation> observation_ = std::make_shared<Observation>();
};

struct NotificationDetailsDependencies {
    std::shared_ptr<DispatchQueue> mainQueue;
    // The message's time as the list shows it ("TODAY, 14:05").
    std::function<std::string(const XJNotification&)> formattedTime;
};

// The details of one received message: the map with the message's marker (zoom 15), the
// unit's live name and icon, the time and the text, which can be copied. Main queue, except
// `didUpdateUnit`, which hops there.
class NotificationDetailsPresenter final : public NotificationDetailsViewOutput,
                                           public NotificationDetailsInteractorOutput,
                                           public MapsModuleOutput,
                                           public std::enable_shared_from_this<NotificationDetailsPresenter> {
public:
    NotificationDetailsPresenter(XJNotification notification, std::weak_ptr<NotificationDetailsViewInput> view,
                                 std::shared_ptr<NotificationDetailsInteractor> interactor,
                                 std::shared_ptr<NotificationDetailsRouterInput> router,
                                 NotificationDetailsDependencies dependencies);

    void viewIsReady() override;
    void showNotificationOnMap() override;
    void didTapBack() override;
    void copyMessage() override;

    void didUpdateUnit(std::optional<ItemImage> image, std::optional<std::string> name) override;

    // A new map view (another map type): the marker again.
    void didCreateMap(MapType type) override;

    const XJNotification& notification() const { return notification_; }

private:
    const XJNotification notification_;
    std::weak_ptr<NotificationDetailsViewInput> view_;
    std::shared_ptr<NotificationDetailsInteractor> interactor_;
    std::shared_ptr<NotificationDetailsRouterInput> router_;
    NotificationDetailsDependencies dependencies_;
    std::weak_ptr<MapsModuleInput> map_;
};

} // namespace fleet
