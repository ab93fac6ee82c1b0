// DOS console output (INT 21h AH=02h and AH=09h): every byte the program
// writes is kept in order, and passed on to the screen as teletype output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sim {

class DosConsole {
  public:
    using Teletype = std::function<void(uint8_t)>;

    void set_teletype(Teletype teletype) { teletype_ = std::move(teletype); }
    // A watcher of the same bytes outside the machine (kovsim's live view).
    void set_host_echo(Teletype echo) { echo_ = std::move(echo); }

    void print_char(uint8_t c);
    // Prints up to the "$", which is never printed. A text with no "$" within
    // `limit` bytes would run on through memory on a real PC: the model stops
    // the run with a fault instead.
    void print_string(const char* text, size_t limit = 0x10000);

    // The exact bytes written, untranslated.
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
    Teletype teletype_;
    Teletype echo_;
};

}  // namespace sim
