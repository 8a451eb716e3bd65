#pragma once

#include "Models/User.hpp"
#include "Units/UnitInfoDetails/UnitInfoSections.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fleet {

class ActionFactory;
class DataStorage;
class DispatchQueue;
class UnitInfoService;

// The protocols of the unit card's information tab. The view is a Qt screen; presenter and
// interactor are plain C++, tested without a display.

class UnitInfoDetailsViewInput {
public:
    virtual ~UnitInfoDetailsViewInput() = default;
    virtual void setupInitialState() = 0;
    // The sections to show, replacing what the table shows (no animation).
    virtual void update(const UnitInfoSections& sections) = 0;
    virtual void showLoading() = 0;
    virtual void hideLoading() = 0;
    // A failure the user should know of, shown over the table.
    virtual void showError(const std::string& text) = 0;
    // The phone sheet: the row's title and the number as the server gave it, before anything
    // is dialled; the sheet offers the call (or copying the number).
    virtual void showPhoneActions(const std::string& title, const std::string& phone) = 0;
    virtual void copyToClipboard(const std::string& text) = 0;
    // Opens a link through the desktop (only the links the presenter hands over).
    virtual void openLink(const std::string& url) = 0;
};

class UnitInfoDetailsViewOutput {
public:
    virtual ~UnitInfoDetailsViewOutput() = default;
    virtual void viewDidLoad() = 0;
    virtual void viewDidDisappear() = 0;
    // A row of the table was chosen (a click, Return) or pressed long (a long press, the
    // context menu, Ctrl+C).
    virtual void didSelectRow(int section, int row) = 0;
    virtual void didLongPressRow(int section, int row) = 0;
    // From the phone sheet.
    virtual void call(const std::string& phone) = 0;
    virtual void copyNumber(const std::string& phone) = 0;
    // A live link in a value was activated.
    virtual void didActivateLink(const std::string& url) = 0;
};

class UnitInfoDetailsModuleInput {
public:
    virtual ~UnitInfoDetailsModuleInput() = default;
    // The card switched to another unit.
    virtual void update(const Unit& unit) = 0;
};

// What the tab asks of the unit card around it: the result banner on the card.
class UnitInfoBannerHost {
public:
    virtual ~UnitInfoBannerHost() = default;
    virtual void showResultBanner(const std::string& text, bool isSuccess) = 0;
};

// What the tab reads and sends, filled by the composition root.
struct UnitInfoDetailsDependencies {
    std::shared_ptr<DispatchQueue> mainQueue;
    std::shared_ptr<const ActionFactory> actions;
    std::shared_ptr<DataStorage> storage;
    // A fresh unit-info service for each tab.
    std::function<std::shared_ptr<UnitInfoService>()> makeUnitInfoService;
    std::function<std::optional<User>()> currentUser;
    std::function<double()> serverTime;
    // Whether the account has the "messages" service.
    std::function<bool()> isMessagesServiceEnabled;
    // An analytics event without parameters.
    std::function<void(const std::string&)> logEvent;
};

// The table's rows, as the tab shows the sections: the last section has no header and is
// always open; every other one has its header at row 0 and, when open, one row per item.
namespace unitInfoTable {
int rowCount(const UnitInfoSections& sections, int section);
bool isHeader(const UnitInfoSections& sections, int section, int row);
// The item a row shows; none for a header and for rows outside the sections.
const UnitInfoCellModel* item(const UnitInfoSections& sections, int section, int row);
} // namespace unitInfoTable

// A live part of a value: a web address (http or https only) or an international phone number
// (starting with "+"), as positions in UTF-16 code units of the value and the link to open.
struct ValueLink {
    int start = 0;
    int length = 0;
    std::string url; // "https://…", "http://…" or "tel:+…"
    friend bool operator==(const ValueLink&, const ValueLink&) = default;
};
std::vector<ValueLink> detectValueLinks(const std::string& value);

} // namespace fleet
