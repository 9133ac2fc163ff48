// The world file's records read on a thread of their own, against the same read inline.
#include "wld/check/parsed_text.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "support/memory_source.h"
#include "support/polling.h"
#include "support/world_file_bytes.h"
#include "system/input_file.h"
#include "system/interrupts.h"

namespace orbiform::wld {
namespace {

using testing::MemorySource;

// Every record as text, or the error where the text failed.
std::string recordsOf(const std::string& bytes, bool ownThread) {
  MemorySource source(bytes, 4096);
  std::string out;
  try {
    ParsedText text(source, ownThread);
    text.forEach([&](const WorldFileRecord& r) {
      out += std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(r.line) + " " +
             std::to_string(r.index) + " " + std::to_string(r.vertex.x) + " " +
             std::to_string(r.vertex.z);
      for (const std::uint64_t corner : r.corners) {
        out += " " + std::to_string(corner);
      }
      out += "\n";
    });
    out += std::to_string(text.lineFeedOnlyLines());
  } catch (const WorldFileSyntaxError& error) {
    out +=
        std::to_string(error.line()) + ":" + std::to_string(error.column()) + ": " + error.what();
  }
  return out;
}

TEST(ParsedText, OnItsOwnThreadTheSameRecordsAndErrorsAsInline) {
  const std::string sphere = testing::worldFileBytes(testing::sphereSettings(127, 60, 40, 2));
  const std::string cut = sphere.substr(0, sphere.size() * 2 / 3);
  std::string lineFeeds = sphere;
  lineFeeds.erase(lineFeeds.find("\r\n"), 1);
  const std::string* files[] = {&sphere, &cut, &lineFeeds};
  for (const std::string* bytes : files) {
    EXPECT_EQ(recordsOf(*bytes, true), recordsOf(*bytes, false));
  }
  EXPECT_EQ(recordsOf(sphere, true).substr(0, 2), "0 ");
  EXPECT_NE(recordsOf(cut, true).find("found the end of the file"), std::string::npos);
  EXPECT_EQ(recordsOf(lineFeeds, true).back(), '1');
}

// A signal that lands on the run's thread while the reading thread waits for a silent pipe:
// the run's wait ends, and so does the reading thread's, so the text lets go of both.
TEST(ParsedText, AnInterruptOnTheRunsThreadEndsBothWaits) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string begun = " 4 ,\r\n 0 , 0 , 0 ,\r\n";
  ASSERT_EQ(::write(ends[1], begun.data(), begun.size()), static_cast<ssize_t>(begun.size()));
  const auto input =
      InputFile::open("/proc/self/fd/" + std::to_string(ends[0]), InputFile::Rereading::notNeeded);
  const InterruptHandlers handlers;
  const pthread_t runThread = ::pthread_self();
  std::atomic<bool> ended{false};
  bool letGo = false;
  std::thread signaller([&] {
    // Once the reading thread has taken what was written, it waits.
    testing::eventually([&] {
      int unread = -1;
      return ::ioctl(ends[1], FIONREAD, &unread) == 0 && unread == 0;
    });
    ::pthread_kill(runThread, SIGINT);
    // A text that went on waiting is let go at last, to fail rather than hang.
    letGo = !testing::eventually([&] { return ended.load(); }, std::chrono::seconds(20));
    ::close(ends[1]);
  });
  int interruptedBy = 0;
  try {
    ParsedText text(*input, true);
    text.forEach([](const WorldFileRecord&) {});
  } catch (const Interrupted& interrupted) {
    interruptedBy = interrupted.signalNumber();
  } catch (const std::exception&) {
  }
  ended = true;
  signaller.join();
  EXPECT_EQ(interruptedBy, SIGINT);
  EXPECT_FALSE(letGo) << "the reading thread waited for the pipe's writer";
  ::close(ends[0]);
}

}  // namespace
}  // namespace orbiform::wld
