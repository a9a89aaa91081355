// A test fixture that puts a given text into a real temporary file and opens
// it as app.decodeInput, the way the decode session does ("rb").
#ifndef PELKOR_DECODE_DECODE_INPUT_FIXTURE_H_
#define PELKOR_DECODE_DECODE_INPUT_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "state/app_state.h"
#include "util/stream.h"

class DecodeInputTest : public testing::Test {
 protected:
  void TearDown() override { Close(); }

  // Starts from a zeroed AppState with app.decodeInput reading text.
  void Open(std::string_view text) {
    Close();
    ResetAppState();
    path_ = testing::TempDir() + "pelkor_decode_input_XXXXXX";
    const int fd = mkstemp(path_.data());
    ASSERT_GE(fd, 0) << path_;
    ASSERT_EQ(write(fd, text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
    ASSERT_EQ(close(fd), 0);
    ASSERT_EQ(StreamOpen(&app.decodeInput, path_.c_str(), "rb"), 1);
  }

  // What is left to read from app.decodeInput (reads it to the end).
  std::string Rest() {
    std::string rest;
    for (int c = StreamGetByte(&app.decodeInput); c >= 0;
         c = StreamGetByte(&app.decodeInput)) {
      rest.push_back(static_cast<char>(c));
    }
    return rest;
  }

 private:
  void Close() {
    StreamClose(&app.decodeInput);
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
  }

  std::string path_;
};

#endif  // PELKOR_DECODE_DECODE_INPUT_FIXTURE_H_
