// A stop request (SIGTERM, SIGINT) ends the desktop program as "Sair" does,
// without asking: records left being edited or inserted are cancelled,
// nothing half-written reaches the database, and what is dropped is told on
// the standard error (form, record, fields; never a typed value). Headless
// for the ending itself, and the real program in a child process for the
// signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/uCadSituacao.h"
#include "app/uCadTipoUnidade.h"
#include "app/uProgram.h"
#include "tests/app/AppTestSupport.h"

using namespace app;
using app_testing::AppFixture;
using db::TDataSetState;

namespace {

// The lines of a text that contain every one of the pieces.
std::vector<std::string> LinesWith(const std::string& AText, std::vector<std::string> APieces) {
  std::vector<std::string> found;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) {
    bool all = true;
    for (const std::string& p : APieces) all = all && line.find(p) != std::string::npos;
    if (all) found.push_back(line);
  }
  return found;
}

// Waits for a child to end (a hung child fails the test after a minute
// instead of hanging the run); false when it had to be killed.
bool WaitForChild(pid_t AChild, int& AStatus) {
  for (int i = 0; i < 1200; ++i) {
    if (waitpid(AChild, &AStatus, WNOHANG) == AChild) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(AChild, SIGKILL);
  waitpid(AChild, &AStatus, 0);
  return false;
}

class DesktopStopTest : public app_testing::SharedDatabaseTest<testing_support::TAccess::Server> {
 protected:
  AppFixture app{*Shared};
};

}  // namespace

TEST_F(DesktopStopTest, PendingEditsAreCancelledAndTheProgramTerminates) {
  auto nome = [&] {
    return app.Database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 2");
  };
  auto tipos = [&] { return app.Database.Scalar("SELECT COUNT(*) FROM TIPO_UNIDADE"); };
  const std::string original = nome(), count = tipos();
  auto* sit = app.Open<TfCadSituacao>();
  sit->DBGrid1->SelectCellByUser(1, 1);  // key 2
  ui::TypeInto(*sit->DBEdit2, "Meio escrito");
  ASSERT_EQ(DM->qrySituacao->State(), TDataSetState::dsEdit);
  auto* tpu = app.Open<TfCadTipoUnidade>();
  ui::ClickOn(*tpu, "btnNovo");
  ASSERT_EQ(DM->qryTipoUnidade->State(), TDataSetState::dsInsert);

  testing::internal::CaptureStderr();
  EndProgramOnSignal();
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ui::Application->Terminated());
  // One line per dropped record: the form, the record, the changed fields.
  EXPECT_EQ(LinesWith(report, {"SIGTERM", "alteração não salva descartada",
                               "\"Cadastro de Situação de Solicitação\" (fCadSituacao)",
                               "registro ID_SITUACAO = 2 de qrySituacao",
                               "campos alterados: NOME_SITUACAO"})
                .size(),
            1u)
      << report;
  // A new record with nothing typed into it loses nothing: no line.
  EXPECT_TRUE(LinesWith(report, {"qryTipoUnidade"}).empty()) << report;
  EXPECT_EQ(report.find("Meio escrito"), std::string::npos) << report;
  EXPECT_TRUE(AppFixture::Messages().empty());  // nobody is asked
  EXPECT_EQ(DM->qrySituacao->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(DM->qryTipoUnidade->State(), TDataSetState::dsBrowse);
  // The windows go as the program ends; nothing was posted on the way.
  core::FreeAndNil(app.Menu);
  EXPECT_EQ(nome(), original);
  EXPECT_EQ(tipos(), count);
}

#if defined(TAMBLO_BINARY)
TEST_F(DesktopStopTest, TermAndIntEndTheRealProgramNormally) {
  for (int sig : {SIGTERM, SIGINT}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(TAMBLO_BINARY, TAMBLO_BINARY, "--db-host", app.Database.Host().c_str(), "--db-path",
            app.Database.Path().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The login window is up by then; the request waits for the event loop
    // anyway once the program has started.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_EQ(kill(child, sig), 0);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 600 && done == 0; ++i) {
      done = waitpid(child, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the program did not end on signal " << sig;
    }
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << sig << " killed it instead";
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << sig;
    }
  }
}
#endif

#if defined(TAMBLO_CLERK_BINARY)
// The real program, stopped with SIGTERM while a clerk has a situation
// half renamed and a unit type half added: it ends at once and normally,
// says on the standard error what it dropped, and stores nothing.
TEST_F(DesktopStopTest, TermWithEditsPendingReportsWhatItDrops) {
  auto nome = [&] {
    return app.Database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 2");
  };
  auto tipos = [&] { return app.Database.Scalar("SELECT COUNT(*) FROM TIPO_UNIDADE"); };
  const std::string original = nome(), count = tipos();
  const std::string errPath = ::testing::TempDir() + "desktop_clerk_stderr.txt";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(TAMBLO_CLERK_BINARY, TAMBLO_CLERK_BINARY, app.Database.Host().c_str(),
          app.Database.Path().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // The clerk says when both records are being edited.
  std::string said;
  pollfd p{out[0], POLLIN, 0};
  while (said.find("editando\n") == std::string::npos && poll(&p, 1, 120000) > 0) {
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  std::ifstream errFile(errPath);
  std::string before((std::istreambuf_iterator<char>(errFile)), {});
  errFile.close();
  if (said.find("editando\n") == std::string::npos) {
    kill(child, SIGKILL);
    int ignored = 0;
    waitpid(child, &ignored, 0);
    FAIL() << "the clerk never got to edit; its standard error:\n" << before;
  }
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(WaitForChild(child, status)) << "the program did not end on SIGTERM";
  std::ifstream afterFile(errPath);
  std::string report((std::istreambuf_iterator<char>(afterFile)), {});
  EXPECT_TRUE(WIFEXITED(status)) << "SIGTERM killed it instead\n" << report;
  if (WIFEXITED(status)) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << report;
  }
  EXPECT_EQ(LinesWith(report, {"WARN ", "[tamblo]", "SIGTERM: alteração não salva descartada",
                               "formulário \"Cadastro de Situação de Solicitação\" (fCadSituacao)",
                               "registro ID_SITUACAO = 2 de qrySituacao",
                               "campos alterados: NOME_SITUACAO"})
                .size(),
            1u)
      << report;
  EXPECT_EQ(LinesWith(report, {"WARN ", "[tamblo]", "SIGTERM: alteração não salva descartada",
                               "formulário \"Cadastro de Tipos de Unidade\" (fCadTipoUnidade)",
                               "registro novo (ainda não gravado) de qryTipoUnidade",
                               "campos alterados: TIPO_UNIDADE"})
                .size(),
            1u)
      << report;
  // What the clerk typed is nowhere in it.
  for (const char* typed : {"meio escrito", "Posto volante"})
    EXPECT_EQ(report.find(typed), std::string::npos) << typed << "\n" << report;
  EXPECT_EQ(nome(), original);
  EXPECT_EQ(tipos(), count);
  std::remove(errPath.c_str());
}
#endif
