// The main window realized as native Qt widgets (offscreen): the menu with a
// few tabs open, the tabs painted with their close buttons, and through Qt's
// own mouse events a tab dragged to a new place, a click on a close button
// and a middle click closing tabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "app/uCadPrefeitura.h"
#include "app/uCadTipoUsuario.h"
#include "app/uCadUsuarios.h"
#include "app/uConfiguracoes.h"
#include "app/uFoto.h"
#include "app/uLisSolicitacoes.h"
#include "app/uLogAcessos.h"
#include "app/uLogin.h"
#include "app/uSolicitacao.h"
#include "platform/ui/qt/QtBackend.h"
#include "platform/ui/qt/QtPeer.h"
#include "tests/app/AppTestSupport.h"

using namespace app;
using app_testing::AppFixture;

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_menu_qt";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    ui::qt::InstallQtBackend();
  }
  void TearDown() override {
    ui::Application->Shutdown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete app;
  }
  QApplication* app = nullptr;
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QPoint Centre(const ui::TRect& r) {
  return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

}  // namespace

TEST(MenuQt, TheMainWindowWithTabsInNativeWidgets) {
  testing_support::TTestDatabase database(testing_support::TAccess::Embedded);
  AppFixture app(database);
  ui::ClickOn(*app.Menu, "SpeedButton4");
  ui::ClickOn(*app.Menu, "SpeedButton6");
  ui::ClickOn(*app.Menu, "SpeedButton10");
  QApplication::processEvents();

  QWidget* window = ui::qt::WidgetOf(app.Menu);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  tabhost::TPageControl* pc = FTDI->PageControl();
  QWidget* strip = ui::qt::WidgetOf(pc);
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->isVisible());
  ASSERT_EQ(pc->PageCount(), 3);
  QWidget* list = ui::qt::WidgetOf(FTDI->Formulario(0));
  ASSERT_NE(list, nullptr);

  // Painting the window draws the tabs and places their close buttons.
  QImage shot = window->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(pc->CloseButtonRect(i).IsEmpty()) << i;
  // With TAMBLO_SCREENSHOT_DIR set, the window is saved with two different tabs in front.
  if (const char* dir = std::getenv("TAMBLO_SCREENSHOT_DIR")) {
    shot.save(QString(dir) + "/menu_situacoes.png");
    pc->SelectTabByUser(0);
    QApplication::processEvents();
    window->grab().save(QString(dir) + "/menu_solicitacoes.png");
    pc->SelectTabByUser(2);
    QApplication::processEvents();
    window->grab();
  }

  // Dragging the active tab onto the first one moves it there.
  ui::TRect from = pc->TabRect(2);
  QPoint grabAt(from.Left + 10, from.Top + 6);
  QPoint dropAt = Centre(pc->TabRect(0));
  QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, grabAt);
  QTest::mouseMove(strip, QPoint((grabAt.x() + dropAt.x()) / 2, dropAt.y()));
  QTest::mouseMove(strip, dropAt);
  QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, dropAt);
  QApplication::processEvents();
  EXPECT_EQ(AppFixture::Tabs(),
            (std::vector<std::string>{"Cadastro de Situação de Solicitação      ",
                                      "Solicitacoes      ", "Cadastro da Prefeitura      "}));
  EXPECT_EQ(pc->ActivePageIndex(), 0);

  // A click on the active tab's close button closes it.
  strip->grab();
  QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, Centre(pc->CloseButtonRect(0)));
  QApplication::processEvents();
  EXPECT_EQ(AppFixture::Tabs(),
            (std::vector<std::string>{"Solicitacoes      ", "Cadastro da Prefeitura      "}));
  // A middle click on an inactive tab closes that one.
  strip->grab();
  int inactive = pc->ActivePageIndex() == 0 ? 1 : 0;
  std::string kept = pc->Pages(1 - inactive)->Caption();
  QTest::mouseClick(strip, Qt::MiddleButton, Qt::NoModifier, Centre(pc->TabRect(inactive)));
  QApplication::processEvents();
  EXPECT_EQ(AppFixture::Tabs(), std::vector<std::string>{kept});
  EXPECT_TRUE(AppFixture::Messages().empty());
}

// The top bar shows a 40-character city hall name whole, in the real font.
TEST(MenuQt, TheTopBarShowsAFortyCharacterNameWhole) {
  const std::string name = "Prefeitura Municipal de São João da Mata";
  ASSERT_EQ(QString::fromStdString(name).size(), 40);
  testing_support::TTestDatabase database(testing_support::TAccess::Embedded);
  database.Exec("UPDATE PREFEITURA SET NOME_PREFEITURA = '" + name + "'");
  AppFixture app(database);
  QApplication::processEvents();
  auto* label = qobject_cast<QLabel*>(ui::qt::WidgetOf(app.Menu->DBText1));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), name);
  EXPECT_TRUE(label->toolTip().isEmpty());
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
  // It ends before the bar's buttons.
  QWidget* user = ui::qt::WidgetOf(app.Menu->btnUser);
  EXPECT_LE(label->geometry().right(), user->geometry().left());
}

// Enter in a login field presses "Entrar", through Qt's own key events.
TEST(MenuQt, EnterInTheLoginFieldsLogsIn) {
  testing_support::TTestDatabase database(testing_support::TAccess::Embedded);
  AppFixture app(database);
  for (bool inPassword : {false, true}) {
    TfLogin* login = core::Create<TfLogin>(nullptr);
    QTimer::singleShot(0, [&] {
      QWidget* field = ui::qt::WidgetOf(inPassword ? login->edtSenha : login->edtLogin);
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Escape);  // nothing
      QTest::keyClick(field, Qt::Key_Return);
    });
    // Not hang; the guard goes with this round (a later test's loop must not
    // fire it on a freed form).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { login->SetModalResult(ui::mrAbort); });
    guard.start(3000);
    // The successful login closes the form (mrCancel); the guard would give mrAbort.
    EXPECT_EQ(login->ShowModal(), ui::mrCancel) << inPassword;
    login->Free();
  }
  EXPECT_TRUE(AppFixture::Messages().empty());
}

namespace {

// The width a combo box gives the text of its closed box.
int TextRoom(QComboBox* ABox) {
  QStyleOptionComboBox opt;
  opt.initFrom(ABox);
  opt.editable = ABox->isEditable();
  return ABox->style()
      ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, ABox)
      .width();
}

}  // namespace

// In the real font (DejaVu Sans, wider than the design's Segoe UI) the
// request list's dates and the request form's lookups show whole texts at
// the design size; the situation filter keeps its width and opens wide.
TEST(MenuQt, TheRequestListAndFormShowWholeTexts) {
  testing_support::TTestDatabase database(testing_support::TAccess::Embedded);
  // A situation longer than the filter's box.
  const QString longa = QString::fromUtf8("Em andamento com falta d'água €");
  database.Exec(
      "INSERT INTO SITUACAO (ID_SITUACAO, NOME_SITUACAO) VALUES (5, "
      "'Em andamento com falta d''água €')");
  AppFixture app(database);
  auto* l = app.Open<TfLisSolicitacoes>();
  QApplication::processEvents();
  QWidget* window = ui::qt::WidgetOf(app.Menu);
  const char* dir = std::getenv("TAMBLO_SCREENSHOT_DIR");

  // The date column: "13/12/2026 13:24:00" whole.
  auto* grid = qobject_cast<QTableView*>(ui::qt::WidgetOf(l->dbgTarefas));
  ASSERT_NE(grid, nullptr);
  ASSERT_GT(grid->model()->rowCount(), 0);
  const QString date = grid->model()->index(0, 1).data().toString();
  EXPECT_EQ(date.size(), 19) << date.toStdString();
  EXPECT_GT(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(date));

  // The situation filter: 145 wide, its list as wide as its longest item.
  auto* filtro = qobject_cast<QComboBox*>(ui::qt::WidgetOf(l->cbbSituacao));
  ASSERT_NE(filtro, nullptr);
  EXPECT_EQ(filtro->width(), 145);
  filtro->showPopup();
  QApplication::processEvents();
  int longest = 0;
  for (int i = 0; i < filtro->count(); ++i)
    longest =
        std::max(longest, filtro->view()->fontMetrics().horizontalAdvance(filtro->itemText(i)));
  EXPECT_GT(longest, filtro->width());
  EXPECT_GT(filtro->view()->viewport()->width(), longest);
  // The open list is a window of its own: under a real display (xvfb-run)
  // the screen shows it over the form.
  if (dir)
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString(dir) + "/solicitacoes_filtro.png");
  filtro->hidePopup();
  if (dir) window->grab().save(QString(dir) + "/solicitacoes_lista.png");

  // The request form, on a request of "Departamento de Água e Esgoto": the
  // names of the demonstration data fit (the long situation above is the
  // filter's case; a name can always be longer than a box).
  ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", db::TValue{int64_t{1}}));
  std::vector<std::string> cut;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    if (!fSolicitacao) return;
    shown = true;
    QWidget* form = ui::qt::WidgetOf(fSolicitacao);
    for (ui::TDBLookupComboBox* lookup :
         {fSolicitacao->DBLookupComboBox1, fSolicitacao->DBLookupComboBox2,
          fSolicitacao->DBLookupComboBox3, fSolicitacao->DBLookupComboBox4}) {
      auto* box = qobject_cast<QComboBox*>(ui::qt::WidgetOf(lookup));
      for (int i = 0; box && i < box->count(); ++i)
        if (box->itemText(i) != longa &&
            box->fontMetrics().horizontalAdvance(box->itemText(i)) > TextRoom(box))
          cut.push_back(lookup->Name() + ": " + box->itemText(i).toStdString());
    }
    EXPECT_EQ(fSolicitacao->DBLookupComboBox3->Text(), "Departamento de Água e Esgoto");
    if (dir) form->grab().save(QString(dir) + "/solicitacao.png");
    ui::ClickOn(*fSolicitacao, "btnSair");
  });
  QTimer guard;  // not hang
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (fSolicitacao) fSolicitacao->SetModalResult(ui::mrAbort);
  });
  guard.start(10000);
  ui::ClickOn(*l, "btnAlterar");
  EXPECT_TRUE(shown);
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
  EXPECT_TRUE(AppFixture::Messages().empty());
}

// A photo of a request opens full size with a click of the mouse on its box,
// through Qt's own mouse events (the windows report no click on a picture).
TEST(MenuQt, AClickOnAPhotoOpensItFullSize) {
  testing_support::TTestDatabase database(testing_support::TAccess::Embedded);
  AppFixture app(database);
  auto* l = app.Open<TfLisSolicitacoes>();
  ASSERT_NE(l, nullptr);
  // The demo's first request has a photo.
  ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", db::TValue{int64_t{1}}));
  std::string vista;
  QTimer::singleShot(0, [&] {
    if (!fSolicitacao) return;
    QWidget* box = ui::qt::WidgetOf(fSolicitacao->Image1);
    ASSERT_NE(box, nullptr);
    // The full-size view closes itself once it shows.
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* foto = dynamic_cast<TfFoto*>(modal ? ui::qt::ModelOf(modal) : nullptr)) {
        vista = foto->imgFoto->Picture().Extension();
        ui::ClickOn(*foto, "btnFechar");
      }
    });
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ui::ClickOn(*fSolicitacao, "btnSair");
  });
  QTimer guard;  // not hang
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget())
      if (auto* form = dynamic_cast<ui::TCustomForm*>(ui::qt::ModelOf(modal)))
        form->SetModalResult(ui::mrAbort);
  });
  guard.start(10000);
  ui::ClickOn(*l, "btnAlterar");
  EXPECT_EQ(vista, "jpg");
}

// The accounts' forms as native widgets: the data-aware check boxes show
// the account's and the profile's flags, the password fields hide what is
// typed, and the access log's grid has its rows.
TEST(MenuQt, TheAccountsFormsInNativeWidgets) {
  testing_support::TTestDatabase database(testing_support::TAccess::Embedded);
  AppFixture app(database);
  const char* dir = std::getenv("TAMBLO_SCREENSHOT_DIR");
  QWidget* window = ui::qt::WidgetOf(app.Menu);

  ui::ClickOn(*app.Menu, "SpeedButton1");
  auto* usuarios = AppFixture::Active<TfCadUsuarios>();
  ASSERT_NE(usuarios, nullptr);
  QApplication::processEvents();
  auto* ativa = qobject_cast<QCheckBox*>(ui::qt::WidgetOf(usuarios->DBCheckBox1));
  ASSERT_NE(ativa, nullptr);
  EXPECT_TRUE(ativa->isVisible());
  EXPECT_TRUE(ativa->isChecked());
  EXPECT_EQ(ativa->text(), QString::fromUtf8("Conta ativa"));
  auto* temporaria = qobject_cast<QCheckBox*>(ui::qt::WidgetOf(usuarios->DBCheckBox2));
  ASSERT_NE(temporaria, nullptr);
  EXPECT_FALSE(temporaria->isEnabled());
  if (dir) window->grab().save(QString(dir) + "/cad_usuarios.png");

  ui::ClickOn(*app.Menu, "SpeedButton3");
  auto* perfis = AppFixture::Active<TfCadTipoUsuario>();
  ASSERT_NE(perfis, nullptr);
  ASSERT_TRUE(DM->qryPerfil->Locate("NOME_PERFIL", std::string("Atendente")));
  QApplication::processEvents();
  auto* contas = qobject_cast<QCheckBox*>(ui::qt::WidgetOf(perfis->chkPodeContas));
  auto* solicitacoes = qobject_cast<QCheckBox*>(ui::qt::WidgetOf(perfis->chkPodeSolicitacoes));
  ASSERT_TRUE(contas && solicitacoes);
  EXPECT_FALSE(contas->isChecked());
  EXPECT_TRUE(solicitacoes->isChecked());
  if (dir) window->grab().save(QString(dir) + "/tipos_usuario.png");

  ui::ClickOn(*app.Menu, "SpeedButton12");
  auto* config = AppFixture::Active<TfConfiguracoes>();
  ASSERT_NE(config, nullptr);
  QApplication::processEvents();
  for (ui::TEdit* e : {config->edtSenhaAtual, config->edtNovaSenha, config->edtConfirmaSenha}) {
    auto* edit = qobject_cast<QLineEdit*>(ui::qt::WidgetOf(e));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  }
  if (dir) window->grab().save(QString(dir) + "/configuracoes.png");

  app.Menu->RegistrodeAcessos1->Click();
  auto* log = AppFixture::Active<TfLogAcessos>();
  ASSERT_NE(log, nullptr);
  QApplication::processEvents();
  auto* grid = qobject_cast<QTableView*>(ui::qt::WidgetOf(log->dbgAcessos));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->model()->rowCount(), DM->qryAcessoLog->RecordCount());
  if (dir) window->grab().save(QString(dir) + "/registro_acessos.png");
  EXPECT_TRUE(AppFixture::Messages().empty());
}
