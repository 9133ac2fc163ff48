// Where a window module may be loaded from: a module planted in a place that someone else
// could have written, or built for another build, never runs a line of its code.
#include "frontends/window_module.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/module_planting.h"
#include "support/scratch_folder.h"
#include "support/tool_run.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;

// Serves as a user id and as a group id, in chown and in the ACL entries. It must not be the id
// the tests run under, or the places of "another user" would be the user's own.
constexpr uid_t otherUser = 65534;

struct Place {
  const char* name;
  // Puts a module in the scratch folder; returns its path.
  std::function<fs::path(const fs::path& scratch)> plant;
  // The reason's end after "the window module PATH ", with {} for the scratch folder; empty:
  // the module is loaded.
  std::string refusal;
  // Set for the rows that give a file or folder away with chown; elsewhere they are skipped.
  bool needsRoot = false;
};

// This build's module, planted as the table asks.
fs::path plantIn(const fs::path& folder, fs::perms folderMode, const char* module = PLANTED_MODULE,
                 fs::perms fileMode = fs::perms(0644)) {
  return testing::plantIn(folder, folderMode, module, fileMode);
}

// Changes the owner and the group of this one path, not of what is in it or above it. A failure
// throws, so a place that could not be set up fails its test instead of being judged as something
// else.
fs::path ownedByAnother(fs::path path) {
  if (::chown(path.c_str(), otherUser, otherUser) != 0) {
    throw std::runtime_error("cannot give " + path.string() + " away");
  }
  return path;
}

// Gives `path` the access ACL entries `entries` (setfacl -m's words) and returns it.
fs::path withAcl(fs::path path, const std::string& entries) {
  if (testing::runTool({"setfacl", "-m", entries, path.string()}).status != 0) {
    throw std::runtime_error("setfacl -m " + entries + " " + path.string() +
                             " failed (the acl package has it)");
  }
  return path;
}

// This build's module in a folder of the user's, with the ACL entries `entries` on it.
fs::path moduleWithAcl(const fs::path& scratch, const std::string& entries) {
  return withAcl(plantIn(scratch / "lib", fs::perms(0755)), entries);
}

// Used alone, it lets the other user write. With ",m::r" added, the mask cuts the entry down to
// reading, and the same file is accepted.
const std::string otherUserWrites = "u:" + std::to_string(otherUser) + ":rw";

// The sticky bit makes the difference between 01777 and 0777: others may add files to such a
// folder but cannot rename or remove the user's. The file in it must still be the user's own, as a
// later row checks. A group's right to write is refused with the same words as everyone's.
const Place places[] = {
    {"AFolderOfTheUser", [](const fs::path& s) { return plantIn(s / "lib", fs::perms(0755)); }, ""},
    {"AStickyFolderOthersWriteTo",
     [](const fs::path& s) { return plantIn(s / "shared", fs::perms(01777)); }, ""},
    {"AFolderOthersWriteTo", [](const fs::path& s) { return plantIn(s / "open", fs::perms(0777)); },
     "is not trusted: {}/open is writable by others"},
    {"AFolderUnderOneOthersWriteTo",
     [](const fs::path& s) {
       // The module and its own folder are closed to others, and only the folder above is opened.
       // Whoever may write there could put another `lib` in its place, so the refusal names the
       // parent.
       const fs::path path = plantIn(s / "open/lib", fs::perms(0755));
       fs::permissions(s / "open", fs::perms(0777));
       return path;
     },
     "is not trusted: {}/open is writable by others"},
    {"AFileOthersWriteTo",
     [](const fs::path& s) {
       return plantIn(s / "lib", fs::perms(0755), PLANTED_MODULE, fs::perms(0666));
     },
     "is not trusted: {}/lib/orbiform-window.so is writable by others"},
    {"AFileItsGroupMayWrite",
     [](const fs::path& s) {
       return plantIn(s / "lib", fs::perms(0755), PLANTED_MODULE, fs::perms(0664));
     },
     "is not trusted: {}/lib/orbiform-window.so is writable by others"},
    {"AFolderItsGroupMayWrite",
     [](const fs::path& s) { return plantIn(s / "team", fs::perms(0775)); },
     "is not trusted: {}/team is writable by others"},
    {"AFileAnAclLetsAnotherUserWrite",
     [](const fs::path& s) { return moduleWithAcl(s, otherUserWrites); },
     "is not trusted: {}/lib/orbiform-window.so is writable by others"},
    {"AFolderAnAclLetsAGroupWrite",
     [](const fs::path& s) {
       const fs::path path = plantIn(s / "lib", fs::perms(0755));
       // The folder's mode was 0755, so the right to write comes from the ACL entry alone.
       withAcl(s / "lib", "g:" + std::to_string(otherUser) + ":rwx");
       return path;
     },
     "is not trusted: {}/lib is writable by others"},
    {"AFileWhoseAclMaskStopsItsWriters",
     [](const fs::path& s) { return moduleWithAcl(s, otherUserWrites + ",m::r"); }, ""},
    {"AFileWhoseAclNamesOnlyItsOwnerAsAWriter",
     [](const fs::path& s) { return moduleWithAcl(s, "u:" + std::to_string(::geteuid()) + ":rw"); },
     ""},
    {"ALinkIntoAFolderOthersWriteTo",
     [](const fs::path& s) {
       // The link lies in a folder that would be accepted, but the module it leads to does not.
       // The path returned is the link's, while the refusal names the target's folder: the place
       // is judged where the link ends.
       plantIn(s / "open", fs::perms(0777));
       fs::create_directory(s / "lib");
       fs::create_symlink(s / "open/orbiform-window.so", s / "lib/orbiform-window.so");
       return s / "lib/orbiform-window.so";
     },
     "is not trusted: {}/open is writable by others"},
    {"AnotherBuildsModule",
     [](const fs::path& s) {
       // Planted where this build's module would be loaded, so the build is the sole reason left
       // to refuse it.
       return plantIn(s / "lib", fs::perms(0755), PLANTED_OTHER_BUILD_MODULE);
     },
     "is not of this build"},
    {"AFileOfAnotherUser",
     [](const fs::path& s) { return ownedByAnother(plantIn(s / "lib", fs::perms(0755))); },
     "is not trusted: {}/lib/orbiform-window.so belongs to another user", true},
    {"AFolderOfAnotherUser",
     [](const fs::path& s) {
       const fs::path path = plantIn(s / "theirs", fs::perms(0755));
       // Only the folder is given away; the module in it still belongs to the user.
       ownedByAnother(s / "theirs");
       return path;
     },
     "is not trusted: {}/theirs belongs to another user", true},
    {"AnotherUsersFileInAStickyFolder",
     [](const fs::path& s) { return ownedByAnother(plantIn(s / "shared", fs::perms(01777))); },
     "is not trusted: {}/shared/orbiform-window.so belongs to another user", true},
    {"NoModuleAtAll", [](const fs::path& s) { return s / "orbiform-window.so"; },
     "is not trusted: cannot open {}/orbiform-window.so: No such file or directory"},
};

class WindowModulePlaces : public ::testing::TestWithParam<Place> {};

TEST_P(WindowModulePlaces, OnlyATrustedModuleOfThisBuildIsLoaded) {
  const Place& place = GetParam();
  // Decided before anything is planted, as chown would fail and plant() would throw.
  if (place.needsRoot && ::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a file to another user";
  }
  testing::ScratchFolder scratch;
  // Resolved as the rule resolves it, so the messages name the same folders.
  const fs::path folder = fs::canonical(scratch.path());
  // The planted module leaves this file when its code runs, at the path it finds in the
  // environment variable. Each test has a fresh scratch folder, so no marker of an earlier one can
  // be there.
  const fs::path marker = folder / "marker";
  ::setenv("ORBIFORM_PLANTED_MARKER", marker.c_str(), 1);
  const fs::path module = place.plant(folder);

  std::string whyNot;
  // The variable must be set by now, because a module's constructors run during loading.
  void* handle = WindowModule::load(module.string(), whyNot);
  ::unsetenv("ORBIFORM_PLANTED_MARKER");
  if (place.refusal.empty()) {
    EXPECT_NE(handle, nullptr) << whyNot;
    EXPECT_TRUE(fs::exists(marker)) << "the module's constructor did not run";
  } else {
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(whyNot, testing::moduleRefusal(module, place.refusal, folder));
    // A null handle is not enough: a module could be loaded, run its constructor and be refused
    // afterwards. The missing marker rules that out.
    EXPECT_FALSE(fs::exists(marker)) << "the planted module's code ran";
  }
}

// Each row becomes a test named by its `name`, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Places, WindowModulePlaces, ::testing::ValuesIn(places),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace orbiform
