// What OUT may turn into behind the user's back: a descriptor the shell
// left closed, a symbolic link someone else planted in a shared folder, a
// chain of links as long as the kernel follows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "host_fixture.h"

namespace sonquet::test {
namespace {

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// A shell redirection closing some of the standard descriptors.
struct ClosedStreamsCase {
  const char* name;
  const char* redirections;
};

void PrintTo(const ClosedStreamsCase& row, std::ostream* out) { *out << row.name; }

class HostClosedStreams : public HostTest,
                          public ::testing::WithParamInterface<ClosedStreamsCase> {
 protected:
  // The host with the given descriptors closed; returns its exit status.
  int RunWithClosed(const std::string& arguments) {
    const std::string command = "exec " + Quoted(SONQUET_HOST_PATH) + " " + arguments + " " +
                                GetParam().redirections;
    const int status = std::system(("sh -c " + Quoted(command)).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// A WAV that ends before its header says: the warning comes once OUT is
// open, and must not be written into it. OUT must be what the same run
// gives with every stream open.
TEST_P(HostClosedStreams, WarningsNeverReachTheOutput) {
  WriteClip("in.wav");
  std::filesystem::resize_file(work() / "in.wav",
                               std::filesystem::file_size(work() / "in.wav") - 4000);
  const std::string before = FileText(work() / "in.wav");
  const HostRun reference = Run({"process", At("in.wav"), At("reference.wav")});
  ASSERT_EQ(reference.exitStatus, 0) << reference.err;
  ASSERT_NE(reference.err.find("warning"), std::string::npos) << reference.err;

  EXPECT_EQ(RunWithClosed("process " + Quoted(At("in.wav")) + " " + Quoted(At("out.wav"))), 0);

  EXPECT_TRUE(FileText(work() / "in.wav") == before) << "the input changed";
  EXPECT_TRUE(FileText(work() / "out.wav") == FileText(work() / "reference.wav"))
      << "the output differs from the same run's with every stream open";
  EXPECT_EQ(WorkFiles(), (std::set<std::string>{"in.wav", "out.wav", "reference.wav"}));
}

TEST_P(HostClosedStreams, APictureStartsWithItsSignature) {
  if (Run({"plot", "--help"}).exitStatus != 0) GTEST_SKIP() << "this host has no plot";
  // At half the rate: a warning that the audio passes through.
  ASSERT_EQ(RunWithClosed("plot bass-boost " + Quoted(At("response.png")) +
                          " --rate 8000 --frequency 4000"),
            0);
  EXPECT_TRUE(FileText(work() / "response.png").starts_with("\x89PNG\r\n\x1a\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostClosedStreams,
    ::testing::Values(ClosedStreamsCase{"Error", "2>&-"},
                      ClosedStreamsCase{"InputAndError", "<&- 2>&-"},
                      ClosedStreamsCase{"OutputAndError", ">&- 2>&-"},
                      ClosedStreamsCase{"All", "<&- >&- 2>&-"}),
    [](const auto& info) { return std::string(info.param.name); });

// The owners that decide whether a link in a folder may be followed: the
// kernel's rule for open under fs.protected_symlinks, kept by the host,
// which follows OUT's links itself to write beside the file they name.
constexpr uid_t kCaller = 0;
constexpr uid_t kFolderOwner = 4242;
constexpr uid_t kStranger = 4343;

struct SharedLinkCase {
  const char* name;
  mode_t folderMode;
  uid_t folderOwner;
  uid_t linkOwner;
  bool throughOwnLink;  // OUT is the caller's own link to the shared one
  bool followed;
  bool inFolderPart = false;  // the shared link names OUT's folder, not OUT
};

void PrintTo(const SharedLinkCase& row, std::ostream* out) { *out << row.name; }

class HostSharedFolderLinks : public HostTest,
                              public ::testing::WithParamInterface<SharedLinkCase> {};

TEST_P(HostSharedFolderLinks, FollowsOnlyLinksTheKernelWouldFollow) {
  if (::geteuid() != kCaller) GTEST_SKIP() << "only root can give links away";
  const SharedLinkCase& row = GetParam();
  WriteClip("in.wav");
  std::filesystem::create_directories(work() / "victim");
  WriteClip("victim/file.wav", 1);
  const std::string victimBytes = FileText(work() / "victim" / "file.wav");
  const std::filesystem::path shared = work() / "shared";
  std::filesystem::create_directories(shared);
  ASSERT_EQ(::chown(shared.c_str(), row.folderOwner, row.folderOwner), 0);
  ASSERT_EQ(::chmod(shared.c_str(), row.folderMode), 0);
  const std::filesystem::path planted = shared / (row.inFolderPart ? "folder" : "out.wav");
  std::filesystem::create_symlink(
      row.inFolderPart ? work() / "victim" : work() / "victim" / "file.wav", planted);
  ASSERT_EQ(::lchown(planted.c_str(), row.linkOwner, row.linkOwner), 0);
  const std::filesystem::path named = row.inFolderPart ? planted / "file.wav" : planted;
  std::filesystem::path out = named;
  if (row.throughOwnLink) {
    out = work() / "mine.wav";
    std::filesystem::create_symlink(named, out);
  }

  const HostRun run = Run({"process", At("in.wav"), out.string(), "--quiet"});

  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  if (row.followed) {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(host::ReadAudioFile(work() / "victim" / "file.wav").format.channels, 2);
    return;
  }
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("sonquet-host: " + out.string() + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("will not follow"), std::string::npos) << run.err;
  EXPECT_TRUE(FileText(work() / "victim" / "file.wav") == victimBytes) << "the victim changed";
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(shared)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::set<std::string>{planted.filename().string()});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostSharedFolderLinks,
    ::testing::Values(
        SharedLinkCase{"StrangersLinkInStickyShared", 01777, kCaller, kStranger, false, false},
        SharedLinkCase{"StrangersLinkReachedThroughOwnLink", 01777, kCaller, kStranger, true,
                       false},
        SharedLinkCase{"StrangersLinkInFolderOfAThird", 01777, kFolderOwner, kStranger, false,
                       false},
        SharedLinkCase{"CallersLinkInStickyShared", 01777, kFolderOwner, kCaller, false, true},
        SharedLinkCase{"FolderOwnersLink", 01777, kFolderOwner, kFolderOwner, false, true},
        SharedLinkCase{"NotSticky", 0777, kCaller, kStranger, false, true},
        SharedLinkCase{"StickyButNotWorldWritable", 01775, kCaller, kStranger, false, true},
        SharedLinkCase{"StrangersFolderLink", 01777, kFolderOwner, kStranger, false, false, true},
        SharedLinkCase{"StrangersFolderLinkReachedThroughOwnLink", 01777, kCaller, kStranger,
                       true, false, true},
        SharedLinkCase{"CallersFolderLink", 01777, kFolderOwner, kCaller, false, true, true},
        SharedLinkCase{"FolderOwnersFolderLink", 01777, kFolderOwner, kFolderOwner, false, true,
                       true},
        SharedLinkCase{"FolderLinkNotSticky", 0777, kCaller, kStranger, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A chain of `links` links ending at target.wav; returns its first link.
std::filesystem::path LinkChain(const std::filesystem::path& folder, int links) {
  std::filesystem::path next = "target.wav";
  for (int link = links; link >= 1; --link) {
    const std::filesystem::path name = "link" + std::to_string(link);
    std::filesystem::create_symlink(next, folder / name);
    next = name;
  }
  return folder / next;
}

class HostLinkChains : public HostTest, public ::testing::WithParamInterface<int> {};

// As long a chain as the kernel opens, and no longer.
TEST_P(HostLinkChains, FollowsWhatTheKernelOpens) {
  const int links = GetParam();
  WriteClip("in.wav");
  std::filesystem::create_directories(work() / "chain");
  WriteClip("chain/target.wav", 1);
  const std::filesystem::path first = LinkChain(work() / "chain", links);
  const int fd = ::open(first.c_str(), O_RDONLY);
  const int openError = errno;
  const bool kernelOpens = fd >= 0;
  if (kernelOpens) {
    ::close(fd);
  } else {
    ASSERT_EQ(openError, ELOOP) << std::strerror(openError);
  }

  const HostRun run = Run({"process", At("in.wav"), first.string(), "--quiet"});

  const int channels = host::ReadAudioFile(work() / "chain" / "target.wav").format.channels;
  if (kernelOpens) {
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(channels, 2);
  } else {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("too many levels of symbolic links"), std::string::npos) << run.err;
    EXPECT_EQ(channels, 1);
  }
  EXPECT_TRUE(std::filesystem::is_symlink(first));
}

INSTANTIATE_TEST_SUITE_P(Lengths, HostLinkChains, ::testing::Values(1, 39, 40, 41),
                         [](const auto& info) { return std::to_string(info.param) + "Links"; });

}  // namespace
}  // namespace sonquet::test
