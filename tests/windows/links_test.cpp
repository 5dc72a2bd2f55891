// Links planted where the engine writes and deletes, on the real system calls. Where the system
// opens a link as itself (Windows), each one is removed or replaced as itself; where it cannot
// (a host link under Wine opens as its target), the name is refused. Either way nothing the
// link names is touched.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/utf16.h"
#include "installed_product.h"
#include "links.h"
#include "file_writes.h"
#include "scratch.h"
#include "setup/install_worker.h"
#include "setup/payload.h"
#include "setup/shortcut.h"
#include "setup/uninstall_registration.h"
#include "win32_calls.h"

namespace molvex::platform {
namespace {

// A scratch folder with another program's files beside the names under test.
class Planted : public testing::Scratch {
protected:
    // other_file gets 17 bytes, the length of "another program's", and OtherApp also holds
    // keep.txt; expect_other_untouched checks both.
    void SetUp() override {
        Scratch::SetUp();
        ASSERT_TRUE(create_directories(other_folder()));
        write_text(other_file(), "another program's");
        write_text(other_folder() + "\\keep.txt", "keep");
    }

    void TearDown() override {
        // Links are removed through remove_link before the scratch folder is torn down.
        unplant();
        Scratch::TearDown();
    }

    // Removes the links that the system left in place.
    void unplant() {
        // A name already gone still passes: it does not open as itself, and the helper then exits
        // 0 or 2.
        for (const auto& name : planted_) EXPECT_TRUE(testing::remove_link(name)) << name;
        planted_.clear();
    }

    std::string other_folder() const { return path("OtherApp"); }
    std::string other_file() const { return path("OtherApp\\app.dll"); }

    // Plants a link at name and tells whether the system opens it as itself.
    bool plant(const std::string& name, const std::string& target) {
        // The name is recorded even when planting failed, so the tear-down still tries it.
        EXPECT_TRUE(testing::plant_link(name, target)) << name;
        planted_.push_back(name);
        // Each test picks its expected outcome from this: done on the link itself, or refused.
        return testing::opens_as_itself(name);
    }

    void expect_other_untouched() const {
        const auto file = file_attributes(other_file());
        // A create or copy that went through the link would change this size.
        EXPECT_TRUE(file && file->size == 17u) << other_file();
        EXPECT_TRUE(file_attributes(other_folder() + "\\keep.txt")) << "keep.txt";
    }

private:
    std::vector<std::string> planted_;  // names that may still hold a link, for the tear-down
};

using Links = Planted;

// Four operations, each on a link to the file and a link to the folder, give eight names such as
// "deleted-file" and "copied-folder".
TEST_F(Links, EachOperationTakesALinkAtItsNameAsItself) {
    write_text(path("source.bin"), "source");
    struct Case {
        const char* name;
        bool deletes;
        std::function<Status(const std::string&)> act;
    };
    const std::vector<Case> cases = {
        {"deleted", true, [](const std::string& at) { return delete_file(at); }},
        {"tree", true,
         [](const std::string& at) {
             const auto deleted = delete_tree(at);
             // delete_tree's failure carries a nested error field, unwrapped here into a Status.
             return deleted ? Status{} : Status(std::unexpected(deleted.error().error));
         }},
        {"created", false,
         [](const std::string& at) {
             auto file = create_for_writing(at, share::read);
             return file ? file->close() : Status(std::unexpected(file.error()));
         }},
        {"copied", false, [this](const std::string& at) { return testing::copy_new(path("source.bin"), at); }},
    };
    for (const auto& c : cases) {
        for (const bool to_folder : {false, true}) {
            const std::string at = path(std::string(c.name) + (to_folder ? "-folder" : "-file"));
            const bool as_itself = plant(at, to_folder ? other_folder() : other_file());
            const Status acted = c.act(at);
            expect_other_untouched();
            if (as_itself) {
                EXPECT_TRUE(acted) << at;
                const auto after = file_attributes(at);
                if (c.deletes) {
                    EXPECT_FALSE(after) << at;
                } else {
                    // After a create or copy the name must hold a new plain file, not a folder and
                    // not a link.
                    EXPECT_TRUE(after && !after->directory && !testing::opens_as_itself(at)) << at;
                }
            } else {
                // Where the link opens as its target, acting on it would reach OtherApp, so the
                // operation must fail.
                EXPECT_FALSE(acted) << at << ": a link that opens as its target is refused";
            }
        }
    }
}

// Layout: a holds a real file and a link to app.dll, b is a link to OtherApp, and c\d holds a deep
// file.
TEST_F(Links, ATreeDeleteRemovesLinksInsideAndNothingTheyName) {
    const std::string tree = path("tree");
    ASSERT_TRUE(create_directories(tree + "\\a"));
    ASSERT_TRUE(create_directories(tree + "\\c\\d"));
    write_text(tree + "\\a\\real.txt", "x");
    write_text(tree + "\\c\\d\\deep.txt", "x");
    const bool file_as_itself = plant(tree + "\\a\\cache.bin", other_file());
    const bool folder_as_itself = plant(tree + "\\b", other_folder());

    const auto deleted = delete_tree(tree);
    expect_other_untouched();
    EXPECT_FALSE(file_attributes(tree + "\\a\\real.txt"));
    EXPECT_FALSE(file_attributes(tree + "\\c")) << "the walk goes on past a refused link";
    // The tree itself goes only when both links open as themselves; one refused link leaves the
    // tree and makes delete_tree report failure.
    if (file_as_itself && folder_as_itself) {
        EXPECT_TRUE(deleted);
        EXPECT_FALSE(file_attributes(tree));
    } else {
        EXPECT_FALSE(deleted);
    }
}

TEST_F(Links, AFolderSwappedForALinkDuringATreeDeleteLeadsNowhere) {
    // Two big folders: the walk is inside one when the watch sees its first removal; that
    // folder is held, and the other, not yet opened, is swapped for a link to OtherApp.
    const std::string tree = path("tree");
    // 1500 files in each folder make the walk long enough for the other thread to act while it
    // runs.
    for (const char* folder : {"a", "b"}) {
        ASSERT_TRUE(create_directories(tree + "\\" + folder));
        for (int i = 0; i < 1500; ++i) write_text(tree + "\\" + folder + "\\f" + std::to_string(i), "x");
    }
    // The watch is made before the thread and before delete_tree, so the first removal is already
    // being watched.
    testing::TreeWatch watch(tree);
    Status held_renamed, swapped;
    std::thread attacker([&] {
        const auto changed = watch.first_change();
        ASSERT_TRUE(changed);
        // Takes the first component of the changed name, so "a\f12" gives "a", the folder being
        // walked.
        const std::string inside = changed->substr(0, changed->find('\\'));
        const std::string untouched = inside == "a" ? "b" : "a";
        held_renamed = rename_to_new_name(tree + "\\" + inside, path("aside-" + inside));
        swapped = rename_to_new_name(tree + "\\" + untouched, path("aside-" + untouched));
        if (swapped) testing::plant_link(tree + "\\" + untouched, other_folder());
    });
    // The result is not checked: the test is about where the rename attempts land and that
    // OtherApp survives.
    static_cast<void>(delete_tree(tree));
    attacker.join();

    EXPECT_FALSE(held_renamed) << "the folder being emptied is held";
    ASSERT_TRUE(swapped) << "a folder not yet reached can be swapped";
    expect_other_untouched();
}

// The product's names in a fresh install folder, each with another program's file planted.
class PlantedProduct : public Planted {
protected:
    // LOCALAPPDATA points at the scratch Local folder so the removal's local data lives in the
    // scratch; TearDown restores the saved value.
    void SetUp() override {
        Planted::SetUp();
        testing::remove_installed_product();
        local_ = env_var("LOCALAPPDATA").value;
        ASSERT_TRUE(testing::set_environment(u"LOCALAPPDATA", utf8_to_utf16(path("Local"))));
    }
    void TearDown() override {
        testing::set_environment(u"LOCALAPPDATA", utf8_to_utf16(local_));
        testing::remove_installed_product();
        Planted::TearDown();
    }
    std::expected<std::string, std::string> install(const std::string& dir) {
        return setup::perform_install([](std::string_view, double) {}, dir, "light", true, setup::embedded_payload(),
                                      std::chrono::milliseconds(0));
    }

private:
    std::string local_;
};

TEST_F(PlantedProduct, TheInstallReplacesALinkAtEveryNameItWrites) {
    const setup::ShortcutPaths links = setup::shortcut_paths();
    ASSERT_TRUE(links.desktop);
    const std::string dir = path("Molvex");
    // Names created new, and uninstall.exe and the links, which a file created new is renamed
    // over: a rename replaces the name itself on every system.
    const struct {
        std::string name;
        bool renamed_over;
    } cases[] = {
        {dir + "\\Molvex.exe.new", false},    {dir + "\\uninstall.exe.new", false}, {dir + "\\uninstall.exe", true},
        {links.start_menu + ".new", false},   {links.start_menu, true},
        {*links.desktop + ".new", false},     {*links.desktop, true},
    };
    // Each case starts with no product keys or links and a freshly made install folder.
    for (const auto& [name, renamed_over] : cases) {
        testing::remove_installed_product();
        static_cast<void>(delete_tree(dir));
        ASSERT_TRUE(create_directories(dir));
        // Makes the name's parent, such as the Start Menu folder, so the link can be planted
        // there.
        ASSERT_TRUE(create_directories(name.substr(0, name.find_last_of('\\'))));
        const bool as_itself = plant(name, other_file());
        const auto installed = install(dir);
        expect_other_untouched();
        // The install must succeed when the link opens as itself or the name is renamed over, and
        // the name then holds a real file rather than the link.
        if (as_itself || renamed_over) {
            EXPECT_TRUE(installed) << name << ": " << (installed ? "" : installed.error());
            EXPECT_FALSE(testing::opens_as_itself(name)) << name;
        } else {
            // A link at a name created new that opens as its target makes the install refuse.
            EXPECT_FALSE(installed) << name;
        }
        // Removes this case's link so the next case starts with a free name.
        unplant();
    }
}

TEST_F(PlantedProduct, TheRemovalDeletesALinkAtEveryNameAsItself) {
    const setup::ShortcutPaths links = setup::shortcut_paths();
    ASSERT_TRUE(links.desktop);
    const std::string dir = path("Molvex");
    const std::string local = path("Local\\Molvex");
    struct Case {
        std::string name;
        std::string target;
    };
    // The last three cases point at local data: a file, a folder inside it, and the Local\Molvex
    // folder itself.
    const std::vector<Case> cases = {
        {dir + "\\Molvex.exe", other_file()},  {links.start_menu, other_file()},  {*links.desktop, other_file()},
        {local + "\\cache.bin", other_file()}, {local + "\\data", other_folder()}, {local, other_folder()},
    };
    for (const auto& c : cases) {
        // Local is rebuilt for each case with sub\settings.json, which the revert must remove.
        static_cast<void>(delete_tree(path("Local")));
        ASSERT_TRUE(create_directories(local + "\\sub"));
        write_text(local + "\\sub\\settings.json", "{}");
        const auto installed = install(dir);
        ASSERT_TRUE(installed) << installed.error();
        // UNINSTALL_DRIVER and STANDIN_MOLVEX replace the installed uninstall.exe and Molvex.exe.
        ASSERT_TRUE(testing::copy_new(UNINSTALL_DRIVER, dir + "\\uninstall.exe"));
        ASSERT_TRUE(testing::copy_new(STANDIN_MOLVEX, dir + "\\Molvex.exe"));
        // Undoing the tweaks runs Molvex.exe, which a link there would not be.
        const bool revert = c.name != dir + "\\Molvex.exe";
        // The name must be free before the link is planted; Local\Molvex is a folder and needs
        // delete_tree.
        if (file_attributes(c.name)) {
            ASSERT_TRUE(c.name == local ? delete_tree(local).has_value() : delete_file(c.name).has_value()) << c.name;
        }
        const bool as_itself = plant(c.name, c.target);

        Command command;
        command.program = dir + "\\uninstall.exe";
        // --revert is passed only when Molvex.exe is not the planted link.
        if (revert) command.args = {"--revert"};
        const auto ran = run_to_completion(command);
        ASSERT_TRUE(ran);
        expect_other_untouched();
        // "ok " in the output is taken as a successful removal.
        const bool removed = ran->standard_output.find("ok ") != std::string::npos;
        // On Windows every link opens as itself, so "ok " is expected in all cases; where a link
        // opens as its target, only the Molvex.exe case, run without --revert, expects no "ok ".
        EXPECT_EQ(removed, as_itself || revert) << c.name << ": " << ran->standard_output;
        if (as_itself) {
            EXPECT_FALSE(file_attributes(c.name)) << c.name;
        }
        if (revert) {
            // Reverting must have removed the local settings even though a link sat at another
            // name.
            EXPECT_FALSE(file_attributes(local + "\\sub\\settings.json")) << c.name;
        }
        unplant();
    }
}

}  // namespace
}  // namespace molvex::platform
