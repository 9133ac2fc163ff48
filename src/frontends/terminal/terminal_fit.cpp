/*
 * Asks the locale, the environment and the terminal driver what a terminal can show. Each function
 * asks afresh and keeps nothing, so the calls need no order.
 */
#include "frontends/terminal/terminal_fit.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace orbiform {

bool localeIsUtf8() {
  const locale_t named = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (named == static_cast<locale_t>(nullptr)) {
    return false;
  }
  // The view points at text that belongs to the locale object, so the comparison has to come
  // before freelocale.
  const std::string_view codeset = ::nl_langinfo_l(CODESET, named);
  const bool utf8 = codeset == "UTF-8" || codeset == "utf8";
  ::freelocale(named);
  return utf8;
}

std::optional<TerminalSize> terminalSize(int fd) {
  winsize size{};
  // The call can succeed and still report 0 columns or rows; that counts as no answer too.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

DotStyle dotStyleForTerm() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "linux") == 0 ? DotStyle::halfBlocks
                                                            : DotStyle::braille;
}

bool coloursWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour == nullptr || *noColour == '\0';
}

Background backgroundForTerm() {
  const char* term = std::getenv("TERM");
  const char* colourTerm = std::getenv("COLORTERM");
  // TERM matches anywhere in the name, so "xterm-256color" counts; COLORTERM has to match as a
  // whole.
  const bool announces256 = (term != nullptr && std::strstr(term, "256color") != nullptr) ||
                            (colourTerm != nullptr && (std::strcmp(colourTerm, "truecolor") == 0 ||
                                                       std::strcmp(colourTerm, "24bit") == 0));
  return announces256 ? Background::black256 : Background::ansiBlack;
}

}  // namespace orbiform
