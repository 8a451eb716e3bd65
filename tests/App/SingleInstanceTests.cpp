/*
 * Runs several SingleInstance objects of one name inside one process: one listens, another
 * forwards links, and onLink hands them over while the test turns the event loop. With no
 * listener, forwarding reports failure and a later object can still take the name.
 */
#include "App/Views/SingleInstance.hpp"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace fleet {
namespace {

// The process id keeps parallel runs apart and the counter keeps the tests of one run apart, so
// none meets another's socket.
QString uniqueName()
{
    static int counter = 0;
    return QStringLiteral("nexolt-fleet-test-%1-%2").arg(::getpid()).arg(counter++);
}

TEST(SingleInstanceTests, ASecondStartHandsItsLinksToTheFirst)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    QStringList received;
    first.onLink = [&](const QString& link) { received << link; };

    SingleInstance second(name);
    ASSERT_TRUE(second.forwardToRunning(
        {QStringLiteral("nexoltfleet://login?authHash=abc"), QStringLiteral("nexoltfleet://x")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 3000));
    EXPECT_EQ(received.front(), QStringLiteral("nexoltfleet://login?authHash=abc"));

    // A start with no link asks the first one to come to the front: an empty link.
    received.clear();
    ASSERT_TRUE(second.forwardToRunning({}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 3000));
    EXPECT_TRUE(received.front().isEmpty());
}

TEST(SingleInstanceTests, WithNobodyRunningTheStartGoesOnAndTakesOverAStaleSocket)
{
    const QString name = uniqueName();
    SingleInstance lonely(name);
    EXPECT_FALSE(lonely.forwardToRunning({QStringLiteral("nexoltfleet://x")}, 300));
    {
        // The inner scope destroys this listener before the next one tries the same name.
        SingleInstance earlier(name);
        ASSERT_TRUE(earlier.listen());
    }
    SingleInstance later(name);
    EXPECT_TRUE(later.listen());
    EXPECT_TRUE(SingleInstance::socketPath(name).endsWith(name + QStringLiteral(".socket")));
}

} // namespace
} // namespace fleet
