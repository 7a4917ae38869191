// A program that makes no toolkit application up front (a command-line tool that prints): its
// message boxes, shown to nobody, answer at once without making one, and the application its
// first needs call for is made once, whichever threads need it together. One process holds one
// application for good, so the cases run in the order written.
#include "platform/mfc/msgbox.h"
#include "platform/window/application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvia::window::ApplicationKind;

struct BoxCase {
    UINT type;
    int answer;
};

// Each box's default button, as the type's default-button bits choose it.
constexpr BoxCase kBoxes[] = {
    {MB_OK | MB_ICONERROR, IDOK},
    {MB_OKCANCEL, IDOK},
    {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
    {MB_YESNO | MB_ICONEXCLAMATION | MB_SERVICE_NOTIFICATION, IDYES},
    {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
    {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
    {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}, // no third button: the first answers
};

int answerOnTheErrorStream(const BoxCase& c, std::string& shown) {
    ::testing::internal::CaptureStderr();
    const int answer = MessageBox(nullptr, "The printer is out of paper.", "Printing", c.type);
    shown = ::testing::internal::GetCapturedStderr();
    return answer;
}

TEST(FirstNeed, ABoxWithoutWindowsAnswersItsDefaultButtonAndMakesNoApplication) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    // The tests' environment names a toolkit platform, so only the setting keeps the box from
    // being shown (and waiting for a click nobody makes).
    orvia::window::setWithoutWindows(true);
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(std::to_string(c.type));
        std::string shown;
        EXPECT_EQ(answerOnTheErrorStream(c, shown), c.answer);
        EXPECT_EQ(shown, "Printing: The printer is out of paper.\n");
    }
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(FirstNeed, ThreadsNeedingTogetherGetOneApplicationThatOutlivesThem) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<QCoreApplication*> made(kThreads, nullptr);
    std::atomic<int> owners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            made[std::size_t(i)] = orvia::window::needApplication(ApplicationKind::Gui);
            if (made[std::size_t(i)] && made[std::size_t(i)]->thread() == QThread::currentThread())
                ++owners;
        });
    }
    for (std::thread& t : threads)
        t.join();
    QCoreApplication* app = QCoreApplication::instance();
    ASSERT_NE(app, nullptr);
    for (QCoreApplication* m : made)
        EXPECT_EQ(m, app);
    // A program without windows gets the graphics kind only, though widgets are linked.
    ApplicationKind kind{};
    ASSERT_TRUE(orvia::window::applicationKind(kind));
    EXPECT_EQ(kind, ApplicationKind::Gui);
    // None of the needing threads owns it, and its own thread still runs after they ended.
    EXPECT_EQ(owners.load(), 0);
    EXPECT_TRUE(app->thread()->isRunning());
    EXPECT_EQ(orvia::window::needApplication(ApplicationKind::Core), app);
}

TEST(FirstNeed, WhatThePoorerApplicationCannotServeIsRefusedNotAborted) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(orvia::window::needApplication(ApplicationKind::Widgets), nullptr);
    // With windows allowed again a box still cannot be shown by a graphics application: the
    // default button answers instead of the widgets layer stopping the program.
    orvia::window::setWithoutWindows(false);
    std::string shown;
    EXPECT_EQ(answerOnTheErrorStream(kBoxes[2], shown), IDCANCEL);
    EXPECT_EQ(shown, "Printing: The printer is out of paper.\n");
}

} // namespace
