/*
 * Tests the core logging calls by sending standard error to a temporary file and reading back what
 * each call printed. The fixture resets the level to Info after every test, so a test that changes
 * the level does not affect the next. The tests cover dropping lines below the level, keeping a
 * message with line breaks on one line, keeping the lines of concurrent threads whole, parsing
 * level names, and the text given for a caught exception.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs AWork with standard error sent to a file and returns what it wrote.
template <typename F>
std::string CaptureStderr(F AWork) {
  // The process id in the name keeps test processes running at the same time from writing the same
  // file.
  std::string path = "/tmp/tamblo-test-log-" + std::to_string(getpid()) + ".txt";
  FILE* file = std::fopen(path.c_str(), "w+");
  int saved = dup(STDERR_FILENO);
  // Replacing descriptor 2 catches whatever the log writes to standard error; the saved duplicate
  // lets the original be put back afterwards.
  dup2(fileno(file), STDERR_FILENO);
  AWork();
  dup2(saved, STDERR_FILENO);
  close(saved);
  // The file is closed before it is read back by its path, and removed afterwards.
  std::fclose(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::stringstream in(AText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { core::SetLogLevel(core::TLogLevel::Info); }
};

TEST_F(LogTest, LinesBelowTheLevelAreDropped) {
  core::SetLogLevel(core::TLogLevel::Warning);
  std::string out = CaptureStderr([] {
    core::LogError("teste", "um erro");
    core::LogWarning("teste", "um aviso");
    core::LogInfo("teste", "uma informação");
    core::LogDebug("teste", "um detalhe");
  });
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_NE(lines[0].find("ERROR [teste] um erro"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("WARN  [teste] um aviso"), std::string::npos) << lines[1];
}

TEST_F(LogTest, AMessageWithLineBreaksStaysOneLine) {
  std::string out = CaptureStderr([] { core::LogInfo("teste", "primeira\nsegunda\r\nterceira"); });
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 1u) << out;
  // Each break character becomes a space, so "\r\n" leaves two spaces between the second and third
  // words.
  EXPECT_NE(lines[0].find("primeira segunda  terceira"), std::string::npos) << lines[0];
}

TEST_F(LogTest, LinesOfManyThreadsNeverMix) {
  std::string out = CaptureStderr([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < 200; ++i)
          core::LogInfo("linha", std::string(100, static_cast<char>('a' + t)));
      });
    for (auto& t : threads) t.join();
  });
  auto lines = Lines(out);
  // Four threads each log 200 lines, giving 800; a body made of more than one letter would mean
  // two lines mixed.
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& line : lines) {
    // The body starts after "] ", which ends the "[linha]" tag.
    std::string body = line.substr(line.find("] ") + 2);
    EXPECT_EQ(body, std::string(100, body[0])) << line;
  }
}

TEST_F(LogTest, LevelNamesAreParsed) {
  struct Case {
    const char* Text;
    std::optional<core::TLogLevel> Level;
  } cases[] = {{"error", core::TLogLevel::Error}, {"WARNING", core::TLogLevel::Warning},
               {"Info", core::TLogLevel::Info},   {"debug", core::TLogLevel::Debug},
               {"verbose", std::nullopt},         {"", std::nullopt}};
  // Case does not matter; unknown or empty text gives no level.
  for (const auto& c : cases) EXPECT_EQ(core::ParseLogLevel(c.Text), c.Level) << c.Text;
}

TEST_F(LogTest, CurrentExceptionTextNamesTheError) {
  try {
    throw std::runtime_error("falhou a gravação");
  } catch (...) {
    EXPECT_EQ(core::CurrentExceptionText(), "falhou a gravação");
  }
  try {
    throw 42;
  } catch (...) {
    // A thrown value that is not a std::exception gets a fixed fallback text.
    EXPECT_EQ(core::CurrentExceptionText(), "exceção desconhecida");
  }
}

}  // namespace
