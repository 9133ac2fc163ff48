// Any bytes as the text stream's input, delivered in chunks of any size: every line read is
// the one a plain reading gives (LF or CR LF ends it, a line beyond the longest answer is cut
// at once and ends the reading, the input may end without a line feed), and the echo holds
// no control character.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/text_stream.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "system/answer_length.h"

namespace {

using namespace orbiform;

// The lines a plain reading of the whole input gives, one at a time.
class PlainReading {
 public:
  explicit PlainReading(std::string_view input) : m_input(input) {}

  // No value at the end of the input.
  std::optional<std::string> next() {
    if (m_position == m_input.size()) {
      return std::nullopt;
    }
    std::string line;
    while (m_position < m_input.size()) {
      const char byte = m_input[m_position++];
      if (byte == '\n') {
        break;
      }
      line.push_back(byte);
      if (line.size() > maxAnswerLength + 1) {
        return line;  // cut, its CR kept
      }
    }
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    return line;
  }

 private:
  std::string_view m_input;
  std::size_t m_position = 0;
};

// Stops with the line of the broken promise.
void check(bool condition, int line = __builtin_LINE()) {
  if (!condition) {
    std::fprintf(stderr, "text_stream_fuzzer.cpp:%d: promise broken\n", line);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte picks the chunk sizes: small ones to cut CR LF and lines anywhere, or
  // ones up to the reader's own 4096.
  std::uint32_t state = data[0];
  const std::uint32_t largestChunk = (data[0] & 1) != 0 ? 7 : 4096;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  // Each message of a sequenced-packet socket is one read: the chunks arrive as chosen.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) {
    return 0;
  }
  int bufferSize = 1 << 20;
  ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
  for (std::size_t at = 0; at < input.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t chunk =
        std::min<std::size_t>(1 + (state >> 8) % largestChunk, input.size() - at);
    check(::write(ends[1], input.data() + at, chunk) == static_cast<ssize_t>(chunk));
    at += chunk;
  }
  ::shutdown(ends[1], SHUT_WR);

  char* echoed = nullptr;
  std::size_t echoedSize = 0;
  std::FILE* output = ::open_memstream(&echoed, &echoedSize);
  {
    Screen screen;
    TextStream stream(ends[0], output, false);
    screen.setObserver(&stream);
    PlainReading plain(input);
    for (;;) {
      const std::optional<std::string> expected = plain.next();
      const std::optional<std::string> line = stream.readLine(screen);
      check(line == expected);
      // A cut line is rejected and ends the run: what follows it is never read.
      if (!line || line->size() > maxAnswerLength + 1) {
        break;
      }
    }
    check(stream.readError() == 0);
    screen.setObserver(nullptr);
    stream.flush();
  }
  std::fclose(output);
  const std::string_view echo(echoed, echoedSize);
  for (std::size_t i = 0; i < echo.size(); ++i) {
    const auto byte = static_cast<unsigned char>(echo[i]);
    check((byte >= 0x20 && byte != 0x7F) || byte == '\n');
    // No C1 control as UTF-8.
    check(!(byte == 0xC2 && i + 1 < echo.size() &&
            static_cast<unsigned char>(echo[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(echo[i + 1]) <= 0x9F));
  }
  std::free(echoed);
  ::close(ends[0]);
  ::close(ends[1]);
  return 0;
}
