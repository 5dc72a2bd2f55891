/*
 * Tests the launch_app command. launch_command joins Molvex.exe onto the given folder text and
 * keeps that text unchanged as the working folder. Dispatching launch_app starts that program,
 * answers within dispatch without queuing a task, and does not wait for the program to exit. A
 * shell script placed as Molvex.exe writes its process id and working folder to a marker file and
 * then sleeps, so tests can see where it started and that it is still running. TearDown kills it.
 * Failures reject with a sentence ending in the system's error text.
 */
#include "main/launch_app.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fake_app.h"
#include "machine_files.h"
#include "main/dispatch.h"

namespace molvex::app {
namespace {

TEST(LaunchCommand, JoinsMolvexExeAndKeepsTheFolderTextAsWorkingFolder) {
    const auto plain = launch_command(R"(C:\Program Files\Molvex)");
    EXPECT_EQ(plain.program, R"(C:\Program Files\Molvex\Molvex.exe)");
    EXPECT_EQ(plain.working_dir, R"(C:\Program Files\Molvex)");

    const auto trailing = launch_command(R"(C:\Program Files\Molvex\)");
    EXPECT_EQ(trailing.program, R"(C:\Program Files\Molvex\Molvex.exe)");
    EXPECT_EQ(trailing.working_dir, R"(C:\Program Files\Molvex\)");

    EXPECT_TRUE(trailing.args.empty());
    EXPECT_FALSE(trailing.raw_tail);
    EXPECT_EQ(trailing.creation_flags, 0u);
}

class LaunchAppTest : public molvex::testing::MachineFiles {
protected:
    void TearDown() override {
        // The recorded program sleeps for 60 seconds, and killing it here keeps it from outliving
        // the test.
        if (started_pid_ > 0) ::kill(started_pid_, SIGKILL);
        MachineFiles::TearDown();
    }

    // A Molvex.exe that notes its working folder and process id, then stays running.
    void place_recording_molvex(std::string_view dir) {
        // The script writes to a temporary name and then renames it, so started_in never reads a
        // half-written marker.
        const std::string script = "#!/bin/sh\necho $$ > started.tmp\npwd >> started.tmp\nmv started.tmp started\nexec sleep 60\n";
        const std::string exe = std::string(dir) + R"(\Molvex.exe)";
        write_file(exe, {script.begin(), script.end()});
        // Without execute permission the script could not be started.
        std::filesystem::permissions(host(exe), std::filesystem::perms::owner_all);
    }

    // The working folder the started Molvex noted; empty when it never started.
    std::string started_in(std::string_view dir) {
        const std::string marker = host(std::string(dir) + R"(\started)");
        // Waits up to about five seconds (500 polls of 10 ms). If the marker never appears, the
        // read below finds no file and returns an empty folder.
        for (int poll = 0; poll < 500 && !std::filesystem::exists(marker); ++poll) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream file(marker);
        std::string folder;
        file >> started_pid_;
        // Skips the newline after the process id so getline reads the pwd line.
        file.ignore();
        std::getline(file, folder);
        return folder;
    }

    fakes::Answer launch(std::string_view dir) {
        auto call = app.call("launch_app", {{"dir", dir}});
        EXPECT_TRUE(dispatch_command(call));
        // A pending task here would mean the launch was deferred instead of being answered inside
        // dispatch.
        EXPECT_EQ(app.pending_tasks(), 0u) << "answered at once";
        return app.answers.empty() ? fakes::Answer{} : app.answers.back();
    }

    fakes::FakeApp app;
    int started_pid_ = 0;
};

TEST_F(LaunchAppTest, StartsMolvexInItsFolderAndDoesNotWaitForIt) {
    place_recording_molvex(R"(C:\Program Files\Molvex)");
    EXPECT_EQ(launch(R"(C:\Program Files\Molvex)"), (fakes::Answer{true, "null"}));
    EXPECT_EQ(started_in(R"(C:\Program Files\Molvex)"), host(R"(C:\Program Files\Molvex)"));
    // Still running: the answer came while Molvex sleeps.
    EXPECT_EQ(::kill(started_pid_, 0), 0);
}

TEST_F(LaunchAppTest, AFolderEndingInABackslashStartsTheSameProgram) {
    place_recording_molvex(R"(C:\Apps\Molvex)");
    EXPECT_EQ(launch(R"(C:\Apps\Molvex\)"), (fakes::Answer{true, "null"}));
    EXPECT_EQ(started_in(R"(C:\Apps\Molvex)"), host(R"(C:\Apps\Molvex)"));
}

TEST_F(LaunchAppTest, AFolderWithoutMolvexRejectsWithTheSystemText) {
    write_file(R"(C:\Apps\Empty\readme.txt)", {'x'});
    // The rejection is one JSON string: the fixed prefix, then the system message with its error
    // number.
    EXPECT_EQ(launch(R"(C:\Apps\Empty)"),
              (fakes::Answer{false, R"json("Could not open Molvex: The system cannot find the file specified. (os error 2)")json"}));
}

TEST_F(LaunchAppTest, AMissingFolderRejectsWithTheSystemText) {
    EXPECT_EQ(launch(R"(C:\Nowhere\Molvex)"),
              (fakes::Answer{false, R"json("Could not open Molvex: The system cannot find the path specified. (os error 3)")json"}));
}

}  // namespace
}  // namespace molvex::app
