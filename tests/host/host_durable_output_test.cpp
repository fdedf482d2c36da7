// Replacing an existing OUT must survive a power cut: the new data reaches
// the disk before the rename, and the rename itself (OUT's folder) after it.
// A new OUT has nothing to lose and is not flushed. The host runs under
// strace, which records the calls in the order they were made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace sonquet::test {
namespace {

enum class Out {
  kNew,
  kExisting,
  kExistingThroughLink,  // link.wav in the work folder -> sub/target.wav
};

struct FlushCase {
  const char* name;
  Out out;
};

void PrintTo(const FlushCase& row, std::ostream* out) { *out << row.name; }

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// One traced call: its name and the rest of strace's line.
struct Call {
  std::string name;
  std::string line;
};

class HostDurableOutput : public HostTest, public ::testing::WithParamInterface<FlushCase> {
 protected:
  static constexpr const char* kCalls[] = {"fdatasync", "fsync",  "renameat2",
                                           "renameat",  "rename", "linkat"};

  // Runs `process IN OUT` under strace; descriptors are shown with their
  // paths (-y), so a flush names what it flushed.
  std::vector<Call> TracedProcess(const std::string& in, const std::string& out) {
    const std::filesystem::path log = work().parent_path() / "strace.log";
    const std::filesystem::path errors = work().parent_path() / "strace.err";
    // LeakSanitizer cannot run under ptrace; the other sanitizers can.
    const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                                "strace -f -qq -y -o " + Quoted(log.string()) +
                          " -e trace=fdatasync,fsync,rename,renameat,renameat2,linkat " +
                          Quoted(SONQUET_HOST_PATH) + " process " + Quoted(in) + " " +
                          Quoted(out) + " --quiet </dev/null >/dev/null 2>" +
                          Quoted(errors.string());
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << FileText(errors);
    std::vector<Call> calls;
    for (const std::string& line : Lines(FileText(log))) {
      if (line.find("resumed>") != std::string::npos) continue;
      for (const char* name : kCalls) {
        if (line.find(std::string(name) + "(") != std::string::npos) {
          calls.push_back({name, line});
          break;
        }
      }
    }
    return calls;
  }

  static int IndexOf(const std::vector<Call>& calls, const std::vector<std::string>& names,
                     const std::string& containing = "") {
    for (size_t i = 0; i < calls.size(); ++i) {
      for (const std::string& name : names) {
        if (calls[i].name == name && calls[i].line.find(containing) != std::string::npos) {
          return static_cast<int>(i);
        }
      }
    }
    return -1;
  }

  static std::string Listing(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& call : calls) text += call.line + "\n";
    return text;
  }
};

TEST_P(HostDurableOutput, FlushesOnlyWhenReplacingAndInTheRightOrder) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  const FlushCase& row = GetParam();
  WriteClip("in.wav");
  std::string out = At("out.wav");
  std::filesystem::path replaced = work() / "out.wav";  // the file OUT names
  if (row.out == Out::kExisting) WriteClip("out.wav", 1);
  if (row.out == Out::kExistingThroughLink) {
    std::filesystem::create_directories(work() / "sub");
    WriteClip("sub/target.wav", 1);
    std::filesystem::create_symlink("sub/target.wav", work() / "link.wav");
    out = At("link.wav");
    replaced = work() / "sub" / "target.wav";
  }
  const std::filesystem::path folder = std::filesystem::canonical(replaced.parent_path());
  const std::string renamedTo = "\"" + (folder / replaced.filename()).string() + "\"";

  const std::vector<Call> calls = TracedProcess(At("in.wav"), out);

  EXPECT_EQ(host::ReadAudioFile(replaced).format.channels, 2);
  const int dataFlush = IndexOf(calls, {"fdatasync"});
  const int folderFlush = IndexOf(calls, {"fsync"});
  if (row.out == Out::kNew) {
    EXPECT_EQ(dataFlush, -1) << Listing(calls);
    EXPECT_EQ(folderFlush, -1) << Listing(calls);
    return;
  }
  const int renamed = IndexOf(calls, {"rename", "renameat", "renameat2"}, renamedTo);
  ASSERT_NE(renamed, -1) << Listing(calls);
  ASSERT_NE(dataFlush, -1) << Listing(calls);
  ASSERT_NE(folderFlush, -1) << Listing(calls);
  EXPECT_LT(dataFlush, renamed) << Listing(calls);
  EXPECT_NE(calls[dataFlush].line.find("<" + folder.string() + "/"), std::string::npos)
      << "not the new file in OUT's folder: " << calls[dataFlush].line;
  EXPECT_GT(folderFlush, renamed) << Listing(calls);
  EXPECT_NE(calls[folderFlush].line.find("<" + folder.string() + ">"), std::string::npos)
      << "not OUT's folder: " << calls[folderFlush].line;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostDurableOutput,
                         ::testing::Values(FlushCase{"New", Out::kNew},
                                           FlushCase{"Existing", Out::kExisting},
                                           FlushCase{"ExistingThroughLink",
                                                     Out::kExistingThroughLink}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sonquet::test
