#pragma once

#include "SignInFixture.hpp"

#include "Monitoring/SessionSignal.hpp"
#include "Platform/ManualQueue.hpp"
#include "Session/LoginModule.hpp"
#include "Session/LogoutModule.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fleet::test {

// What a fake saw, in order, as short lines ("banner error Access denied").
class CallLog {
public:
    void add(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    bool contains(const std::string& call) const
    {
        const auto all = calls();
        return std::find(all.begin(), all.end(), call) != all.end();
    }
    std::size_t count(const std::string& call) const
    {
        const auto all = calls();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), call));
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

inline std::string stateName(ResultViewState state)
{
    switch (state) {
    case ResultViewState::success:
        return "success";
    case ResultViewState::info:
        return "info";
    case ResultViewState::error:
        return "error";
    }
    return "?";
}

// The main queue of the tests, recording the delays it was asked to wait.
class RecordingMainQueue final : public DispatchQueue {
public:
    void async(Task task) override { queue.async(std::move(task)); }
    void asyncAfter(Clock::duration delay, Task task) override
    {
        {
            std::lock_guard lock(mutex);
            delays.push_back(std::chrono::duration<double>(delay).count());
        }
        queue.asyncAfter(delay, std::move(task));
    }
    bool isCurrent() const override { return queue.isCurrent(); }
    const std::string& label() const override { return queue.label(); }

    bool pumpUntil(const std::function<bool()>& condition, Clock::duration timeout = std::chrono::seconds(10))
    {
        return queue.pumpUntil(condition, timeout);
    }
    void pumpFor(Clock::duration duration) { queue.pumpFor(duration); }
    std::vector<double> recordedDelays()
    {
        std::lock_guard lock(mutex);
        return delays;
    }

    ManualQueue queue{"main"};
    std::mutex mutex;
    std::vector<double> delays;
};

class FakeMonitoring final : public SignInMonitoring {
public:
    explicit FakeMonitoring(CallLog& log) : log_(log) {}
    void startMonitoring() override { log_.add("poll start"); }
    void suspendPolling() override { log_.add("poll suspend"); }
    void stopMonitoring() override
    {
        log_.add("poll stop");
        errors_.disconnectAll();
    }
    ObservationToken observeErrors(std::function<void(const NetworkServiceError&)> handler) override
    {
        return errors_.connect(std::move(handler));
    }
    void report(const NetworkServiceError& error) { errors_.emit(error); }
    void reportServerCode(TolvarJsonError code) { report(NetworkServiceError::errorInResponse(code)); }

private:
    CallLog& log_;
    SessionSignal<NetworkServiceError> errors_;
};

class FakeListModule final : public KeychainUsersListModuleInput {
public:
    explicit FakeListModule(CallLog& log) : log_(log) {}
    void showLoading(const KeychainUser& user) override { log_.add("list loading " + user.name); }
    void hideLoading() override { log_.add("list idle"); }

private:
    CallLog& log_;
};

class FakeMainTabs final : public MainTabsHandle {
public:
    explicit FakeMainTabs(CallLog& log) : log_(log) {}
    void reloadTabs() override { log_.add("tabs reload"); }
    void openNotification(const XJNotification& notification) override { log_.add("tabs open " + notification.name); }

private:
    CallLog& log_;
};

class FakeLoginView final : public LoginViewInput {
public:
    explicit FakeLoginView(CallLog& log) : log_(log) {}
    void showLoading() override { log_.add("loading"); }
    void hideLoading() override { log_.add("loaded"); }
    void setupInitialState() override { log_.add("setup"); }
    void setLoginButtonEnabled(bool enabled) override { log_.add(enabled ? "button on" : "button off"); }
    void setLoginButtonTitle(const std::string& title) override { log_.add("button " + title); }
    void applyLayout(LoginLayout layout, bool animated) override
    {
        static const char* names[] = {"accounts", "logo", "welcome"};
        log_.add(std::string("layout ") + names[static_cast<int>(layout)] + (animated ? " animated" : ""));
    }
    void showSignInError(const std::string& text) override { log_.add("error " + text); }
    void hideSignInError() override {}
    void showWindowPopUp(const std::string& message) override { log_.add("pop-up " + message); }
    void showAlert(const std::string& message) override { log_.add("alert " + message); }

private:
    CallLog& log_;
};

// The login screen's navigation: a stack of names, the login screen at the bottom.
class FakeLoginRouter final : public LoginRouterInput {
public:
    explicit FakeLoginRouter(CallLog& log) : list(std::make_shared<FakeListModule>(log)), log_(log) {}

    std::weak_ptr<KeychainUsersListModuleInput> embedUsersList(std::weak_ptr<KeychainUsersListModuleOutput>) override
    {
        log_.add("embed list");
        return list;
    }
    std::weak_ptr<MainTabsHandle> openMainTab(const std::optional<XJNotification>& notification) override
    {
        log_.add(notification ? "open tabs with " + notification->name : "open tabs");
        tabs = std::make_shared<FakeMainTabs>(log_);
        stack = {"login", "tabs"};
        return tabs;
    }
    std::weak_ptr<void> openWebSignIn(const std::optional<KeychainUser>& user,
                                      std::weak_ptr<OAuthModuleOutput>) override
    {
        log_.add(user ? "web sign-in " + user->name + (user->token.empty() ? " without token" : " with token")
                      : "web sign-in");
        webSignIn = std::make_shared<int>(0);
        return webSignIn;
    }
    void openHelp() override { log_.add("help"); }
    void showSplash() override
    {
        log_.add("splash");
        std::rotate(stack.begin(), stack.begin() + 1, stack.end());
    }
    void dismissSplash() override
    {
        log_.add("dismiss splash");
        if (!stack.empty() && stack.back() == "login")
            std::rotate(stack.rbegin(), stack.rbegin() + 1, stack.rend());
    }
    void returnToLogin() override
    {
        log_.add("return to login");
        stack = {"login"};
        tabs.reset();
    }
    void closeWebSignIn() { webSignIn.reset(); }

    std::vector<std::string> stack{"login"};
    std::shared_ptr<FakeListModule> list;
    std::shared_ptr<FakeMainTabs> tabs;
    std::shared_ptr<int> webSignIn;

private:
    CallLog& log_;
};

} // namespace fleet::test
