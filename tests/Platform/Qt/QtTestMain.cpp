#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Whether a thread of Qt's pools is still there. Their threads are detached: the application's
// end only tells them to stop, and each one still runs its thread's cleanup a moment later.
bool pooledThreadsRemain()
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "Thread (pooled)")
            return true;
    }
    return false;
}

} // namespace

// Widget tests need one QApplication for the whole run; the offscreen platform is chosen
// unless a display was asked for.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // The leak check at exit stops every thread and reads their stacks and thread-local
    // blocks; one still ending then can take those away under it, which ends a passed run in
    // a fatal error of the sanitizer. So the run ends only once the pool threads that the
    // application's end stopped are gone.
    for (int wait = 0; wait < 500 && pooledThreadsRemain(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return result;
}
