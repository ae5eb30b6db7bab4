/*
 * Tests the Qt backend of the ui layer by building model forms and controls and checking the
 * native widgets behind them. One global environment creates the QApplication, falling back to the
 * offscreen platform, and installs the backend before any test runs. Each test creates controls
 * through Create and Make, shows the form, reaches the Qt widget with WidgetOf and drives it with
 * QTest. Modal dialogs, message boxes and popups block the calling code, so a polling QTimer is
 * armed before the blocking call and acts on the window from inside its nested event loop. The
 * QtTest fixture clears any pending termination around every test, and each test frees its form at
 * the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <QTableView>
#include <memory>

#include "platform/ui/Clipbrd.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/qt/QtBackend.h"

using namespace ui;
using ui::qt::WidgetOf;

namespace {

// One QApplication for the whole run, with the Qt backend installed.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The platform is forced to offscreen only when the variable is empty, so a run can still
    // choose a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // argc and argv are static because QApplication needs them to stay valid for its whole
    // lifetime; locals would be gone once SetUp returns.
    static int argc = 1;
    static char name[] = "test_ui_qt";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    // The backend is installed only after QApplication exists.
    ui::qt::InstallQtBackend();
  }
  void TearDown() override {
    // The model application shuts down first, then deferred deletions are flushed, so objects
    // queued with deleteLater are destroyed while the QApplication still exists.
    Application->Shutdown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete app;
  }
  QApplication* app = nullptr;
};
// Registering during static initialisation puts the environment in place before any test;
// googletest takes ownership of it, and kEnv only forces the call to run.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

template <class T>
T* Make(TComponent* owner, TWinControl* parent, const std::string& name, int l, int t, int w,
        int h) {
  // Name and bounds are set before the parent, so the control has its final geometry when it joins
  // the parent; a form that is already shown gives it a widget at once, as the test below checks.
  T* c = new T(owner);
  c->SetName(name);
  c->SetBounds(l, t, w, h);
  c->SetParent(parent);
  return c;
}

// A login-like window laid out in code.
class TfJanela : public TForm {
 public:
  explicit TfJanela(TComponent* AOwner) : TForm(AOwner) {
    SetName("fJanela");
    SetCaption("Login");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetClientWidth(919);
    SetClientHeight(535);
    SetColor(clWhite);
    edtLogin = Make<TEdit>(this, this, "edtLogin", 110, 303, 247, 23);
    edtLogin->SetText("ketil");
    btnEntrar = Make<TButton>(this, this, "btnEntrar", 110, 408, 247, 33);
    btnEntrar->SetCaption("Entrar");
    edtSenha = Make<TEdit>(this, this, "edtSenha", 110, 359, 247, 23);
    edtSenha->SetPasswordChar('*');
    edtSenha->SetText("ketil");
    Button1 = Make<TButton>(this, this, "Button1", 840, 496, 71, 31);
    Button1->SetCaption("Sair");
    // Here creation order and this tab order agree, so Tab goes edtLogin, btnEntrar, edtSenha,
    // Button1 and wraps, as the keyboard test expects.
    btnEntrar->SetTabOrder(1);
  }
  TEdit* edtLogin;
  TButton* btnEntrar;
  TEdit* edtSenha;
  TButton* Button1;
};

class QtTest : public ::testing::Test {
 protected:
  // One test calls Application->Terminate; a termination left pending would end the next test's
  // modal runs at once, so it is cleared before and after every test.
  void SetUp() override { Application->ResetTerminate(); }
  void TearDown() override {
    Application->ResetTerminate();
    // Runs events the test left queued before the next one starts.
    QCoreApplication::processEvents();
  }
};

QRect ScreenArea() {
  // The available geometry leaves out panels and docks; the centring and maximising checks are
  // measured against it.
  return QGuiApplication::primaryScreen()->availableGeometry();
}

// Runs AAction from the event loop as soon as a modal message box shows.
void AnswerMessageBox(std::function<void(QMessageBox*)> AAction) {
  // The box exists only after the modal call starts blocking, so a parentless timer polls every 10
  // ms from inside the nested loop.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, AAction] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // The timer stops and is queued for deletion before the action runs, so the action, which
      // usually closes the box, runs only once.
      timer->stop();
      timer->deleteLater();
      AAction(box);
    }
  });
  timer->start(10);
}

}  // namespace

TEST_F(QtTest, FormRealizesWithItsGeometryFontAndColour) {
  auto* f = Create<TfJanela>(nullptr);
  f->Show();
  QWidget* w = WidgetOf(f);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w->size(), QSize(919, 535));
  // poScreenCenter puts the window in the middle of the free area with integer halves: on a
  // 1024x768 area at 0,0 this is (1024-919)/2 = 52 and (768-535)/2 = 116.
  EXPECT_EQ(w->pos(), QPoint(ScreenArea().x() + (ScreenArea().width() - 919) / 2,
                             ScreenArea().y() + (ScreenArea().height() - 535) / 2));
  QWidget* e = WidgetOf(f->edtLogin);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->geometry(), QRect(110, 303, 247, 23));
  EXPECT_EQ(WidgetOf(f->Button1)->geometry(), QRect(840, 496, 71, 31));
  // The expected family depends on which fonts are installed: the first one when present,
  // otherwise the fallback, always at 9 points.
  QString expected = QFontDatabase::families().contains("Segoe UI") ? "Segoe UI" : "DejaVu Sans";
  EXPECT_EQ(e->font().family(), expected);
  EXPECT_EQ(e->font().pointSize(), 9);
  QImage shot = w->grab().toImage();
  // Pixel (5,5) falls in the form's client area where no control lies, so it shows the form's own
  // colour.
  EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(Qt::white));

  // Changes in the model reach the widgets.
  f->edtLogin->SetText("bryn");
  EXPECT_EQ(static_cast<QLineEdit*>(e)->text(), "bryn");
  f->btnEntrar->SetCaption("Acessar");
  EXPECT_EQ(static_cast<QPushButton*>(WidgetOf(f->btnEntrar))->text(), "Acessar");
  f->Button1->SetEnabled(false);
  EXPECT_FALSE(WidgetOf(f->Button1)->isEnabled());
  f->Button1->Hide();
  EXPECT_FALSE(WidgetOf(f->Button1)->isVisible());
  // A control added later gets its widget at once.
  auto* lbl = Make<TLabel>(f, f, "lblNovo", 10, 10, 80, 15);
  lbl->SetCaption("Senha");
  ASSERT_NE(WidgetOf(lbl), nullptr);
  EXPECT_TRUE(WidgetOf(lbl)->isVisible());
  f->Free();
}

TEST_F(QtTest, PasswordEchoAndTypingGoThroughTheModel) {
  auto* f = Create<TfJanela>(nullptr);
  f->Show();
  // Five characters of text show as five asterisks.
  auto* le = static_cast<QLineEdit*>(WidgetOf(f->edtSenha));
  EXPECT_EQ(le->echoMode(), QLineEdit::Password);
  EXPECT_EQ(le->displayText(), "*****");
  EXPECT_EQ(f->edtSenha->Text(), "ketil");

  int changes = 0;
  f->edtSenha->OnChange = [&](TComponent*) { ++changes; };
  f->edtSenha->OnKeyPress = [](TComponent*, char32_t& k) {
    // Setting the key to 0 drops it, so typing "x!y" at the end of the five characters gives the
    // text plus "xy" and exactly two OnChange calls.
    if (k == '!') k = 0;
  };
  f->edtSenha->SetFocus();
  le->setCursorPosition(5);
  QTest::keyClicks(le, "x!y");
  EXPECT_EQ(f->edtSenha->Text(), "ketilxy");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(le->displayText(), "*******");
  f->Free();
}

TEST_F(QtTest, KeyboardOrderFollowsTabOrder) {
  auto* f = Create<TfJanela>(nullptr);
  f->Show();
  // An offscreen window gets no focus on its own; activating it lets the form give focus to its
  // first control.
  QApplication::setActiveWindow(WidgetOf(f));
  EXPECT_EQ(f->ActiveControl(), f->edtLogin);
  EXPECT_EQ(QApplication::focusWidget(), WidgetOf(f->edtLogin));
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) {
    // Each Tab goes to whatever widget has focus now, and the model's ActiveControl and Qt's focus
    // must agree after every step.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(f->ActiveControl()->Name());
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf(f->ActiveControl()));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"btnEntrar", "edtSenha", "Button1", "edtLogin"}));
  // Shift+Tab from edtLogin goes backwards to the last control in the order.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(f->ActiveControl(), f->Button1);
  f->Free();
}

TEST_F(QtTest, ModalRunAndCentredMessageBoxNatively) {
  auto* f = Create<TfJanela>(nullptr);
  TModalResult answer = mrNone;
  f->btnEntrar->OnClick = [&](TComponent*) {
    answer = MessageDlg("Usuário ou Senha não confere!", mtWarning, {mbOK}, 0);
    f->Close();
  };
  QString text;
  QRect boxRect;
  // The box's answerer is armed first; the zero-delay click runs only once ShowModal's loop is
  // spinning, then MessageDlg opens a nested modal run that the timer answers with OK.
  AnswerMessageBox([&](QMessageBox* box) {
    text = box->text();
    boxRect = box->frameGeometry();
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
  });
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(static_cast<QPushButton*>(WidgetOf(f->btnEntrar)), Qt::LeftButton);
  });
  // f->Close in the click handler ends the modal run without a result of its own, so ShowModal
  // returns mrCancel.
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(text, "Usuário ou Senha não confere!");
  EXPECT_EQ(answer, mrOk);
  // The box is centred on the screen's free area, within 2 pixels for rounding and frame.
  EXPECT_LE(std::abs(boxRect.center().x() - ScreenArea().center().x()), 2);
  EXPECT_LE(std::abs(boxRect.center().y() - ScreenArea().center().y()), 2);
  EXPECT_FALSE(WidgetOf(f)->isVisible());
  f->Free();
}

TEST_F(QtTest, PendingTerminationEndsANativeModalRunAndErrorsAreReported) {
  auto* f = Create<TfJanela>(nullptr);
  // The handler asks to terminate and then throws; the exception is shown in a message box with
  // its what() text, and the pending termination still ends ShowModal with mrCancel.
  f->Button1->OnClick = [](TComponent*) {
    Application->Terminate();
    throw std::runtime_error("Falha ao sair");
  };
  QString reported;
  AnswerMessageBox([&](QMessageBox* box) {
    reported = box->text();
    box->buttons().front()->click();
  });
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(static_cast<QPushButton*>(WidgetOf(f->Button1)), Qt::LeftButton);
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_EQ(reported, "Falha ao sair");  // the standard exception report
  f->Free();
}

TEST_F(QtTest, MaximisedWindowSizesTheModelAndItsAlignedChildren) {
  auto* f = Create<TForm>(nullptr);
  f->SetWindowState(wsMaximized);
  auto* top = Make<TPanel>(f, f, "Panel1", 0, 0, 100, 41);
  top->SetAlign(alTop);
  auto* menu = new TMainMenu(f);
  auto* sair = new TMenuItem(f);
  sair->SetCaption("Sair");
  int clicked = 0;
  sair->OnClick = [&](TComponent*) { ++clicked; };
  menu->Items()->Add(sair);
  f->SetMenu(menu);
  f->Show();
  // Lets the maximise take effect before sizes are read.
  QCoreApplication::processEvents();
  QWidget* w = WidgetOf(f);
  EXPECT_TRUE(w->isMaximized());
  // The screen's free area, even where no window manager maximises it.
  EXPECT_EQ(w->frameGeometry(), ScreenArea());
  EXPECT_EQ(f->Width(), w->width());
  // An alTop panel spans the form's whole client width, whatever width was designed for it.
  EXPECT_EQ(top->Width(), f->ClientWidth());
  auto* bar = w->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions().front()->text(), "Sair");
  // Triggering the native menu action runs the model item's OnClick once.
  bar->actions().front()->trigger();
  EXPECT_EQ(clicked, 1);
  f->Free();
}

// A label with an end ellipsis shows its whole text while it fits, and
// otherwise the text cut with "…" and the whole text as its tooltip.
TEST_F(QtTest, LabelEllipsisAndTooltip) {
  auto* f = Create<TForm>(nullptr);
  f->SetBounds(0, 0, 600, 100);
  auto* l = Make<TLabel>(f, f, "lblNome", 0, 0, 0, 30);
  l->SetAutoSize(false);
  l->SetEllipsisPosition(epEndEllipsis);
  const std::string name = "Prefeitura Municipal de Santa Aurora do Sul";
  l->SetCaption(name);
  f->Show();
  auto* ql = qobject_cast<QLabel*>(WidgetOf(l));
  ASSERT_NE(ql, nullptr);
  // whole is the text's width in the label's own font; with 4 pixels to spare it fits and is shown
  // uncut with no tooltip.
  int whole = ql->fontMetrics().horizontalAdvance(QString::fromStdString(name));
  l->SetWidth(whole + 4);
  QCoreApplication::processEvents();
  EXPECT_EQ(ql->text().toStdString(), name);
  EXPECT_TRUE(ql->toolTip().isEmpty());
  // At half that width the text ends in U+2026, stays within the width, and the full caption
  // becomes the tooltip.
  l->SetWidth(whole / 2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ql->text().endsWith(QChar(0x2026))) << ql->text().toStdString();
  EXPECT_LE(ql->fontMetrics().horizontalAdvance(ql->text()), whole / 2);
  EXPECT_EQ(ql->toolTip().toStdString(), name);
  // A hint of its own wins over the tooltip of the cut text.
  l->SetHint("Nome da prefeitura");
  EXPECT_EQ(ql->toolTip().toStdString(), "Nome da prefeitura");
  // Without the ellipsis the text is never cut.
  l->SetHint("");
  l->SetEllipsisPosition(epNone);
  EXPECT_EQ(ql->text().toStdString(), name);
  f->Free();
}

TEST_F(QtTest, DataAwareControlsAndGridNatively) {
  db::TMemDataSet ds;
  ds.AddField("ID_SITUACAO", db::TFieldType::ftLargeint);
  ds.AddField("NOME_SITUACAO", db::TFieldType::ftString, 100).DisplayLabel = "Situação";
  db::TDataSource src;
  src.SetDataSet(&ds);
  ds.Open();
  // Three records are appended and posted; First puts the dataset on record 1.
  for (auto [id, nome] :
       {std::pair{1, "Aberta"}, std::pair{2, "Em andamento"}, std::pair{3, "Fechada"}}) {
    ds.Append();
    ds.FieldByName("ID_SITUACAO").SetAsLargeInt(id);
    ds.FieldByName("NOME_SITUACAO").SetAsString(nome);
    ds.Post();
  }
  ds.First();
  auto* f = Create<TForm>(nullptr);
  f->SetBounds(0, 0, 600, 400);
  auto* grid = Make<TDBGrid>(f, f, "DBGrid1", 0, 0, 338, 300);
  grid->SetDataSource(&src);
  grid->SetReadOnly(true);
  auto* edt = Make<TDBEdit>(f, f, "edtNome", 350, 10, 200, 23);
  edt->SetDataSource(&src);
  edt->SetDataField("NOME_SITUACAO");
  f->Show();
  auto* table = qobject_cast<QTableView*>(WidgetOf(grid));
  ASSERT_NE(table, nullptr);
  QAbstractItemModel* m = table->model();
  auto cell = [m](int r, int c) { return m->index(r, c).data().toString(); };
  ASSERT_EQ(m->rowCount(), 3);
  // Column 1's header comes from the field's DisplayLabel, not its name.
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Situação");
  EXPECT_EQ(cell(2, 1), "Fechada");
  // A click on a row moves the dataset; the edit follows.
  QRect rect = table->visualRect(m->index(2, 1));
  // The click is on the third row (model row 2); RecNo counts from 1, so the dataset moves to 3
  // and the DB edit shows that record.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_EQ(static_cast<QLineEdit*>(WidgetOf(edt))->text(), "Fechada");
  // Typing in the native edit edits the record; posting shows in the grid.
  auto* le = static_cast<QLineEdit*>(WidgetOf(edt));
  edt->SetFocus();
  // "Fechada" has seven characters, so the cursor is at its end and "!" is appended; the keystroke
  // alone puts the dataset in edit state.
  le->setCursorPosition(7);
  QTest::keyClicks(le, "!");
  EXPECT_EQ(ds.State(), db::TDataSetState::dsEdit);
  ds.Post();
  EXPECT_EQ(cell(2, 1), "Fechada!");
  // Posting refreshes the cell and keeps the grid's current row on the same record.
  EXPECT_EQ(table->currentIndex().row(), 2);
  // Editing is off for a read-only grid; on, a typed cell goes into the record.
  EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
  grid->SetReadOnly(false);
  ASSERT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
  // Writing a cell through the model edits the record of that row: after the post the dataset
  // stands on record 1.
  EXPECT_TRUE(m->setData(m->index(0, 1), QString("Reaberta"), Qt::EditRole));
  ds.Post();
  EXPECT_EQ(cell(0, 1), "Reaberta");
  EXPECT_EQ(ds.RecNo(), 1);
  f->Free();
}

TEST_F(QtTest, PopupMenuOpenDialogAndClipboardNatively) {
  auto* f = Create<TfJanela>(nullptr);
  auto* pop = new TPopupMenu(f);
  auto* colar = new TMenuItem(f);
  colar->SetCaption("Colar da Área de Transferência");
  auto* procurar = new TMenuItem(f);
  procurar->SetCaption("Procurar no computador");
  pop->Items()->Add(colar);
  pop->Items()->Add(procurar);
  f->edtLogin->SetPopupMenu(pop);
  std::vector<std::string> chosen;
  colar->OnClick = [&](TComponent*) { chosen.push_back("colar"); };
  procurar->OnClick = [&](TComponent*) { chosen.push_back("procurar"); };
  f->Show();

  // A right click shows the model's menu natively; choosing an item runs it.
  QStringList shown;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, &shown] {
    // The popup shows from the right click's nested loop; the timer reads its items and triggers
    // the second, "Procurar no computador".
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      timer->stop();
      timer->deleteLater();
      for (QAction* a : menu->actions()) shown << a->text();
      menu->actions().at(1)->trigger();
      menu->close();
    }
  });
  timer->start(10);
  QWidget* e = WidgetOf(f->edtLogin);
  QTest::mouseClick(e, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(shown, (QStringList{"Colar da Área de Transferência", "Procurar no computador"}));
  EXPECT_EQ(chosen, std::vector<std::string>{"procurar"});

  // The open dialog returns the chosen file.
  std::string path = ::testing::TempDir() + "logo_qt.png";
  {
    // A real image file is written first so the dialog has an existing file to select.
    TBitmap b(2, 2);
    TPicture p;
    p.Assign(b);
    p.SaveToFile(path);
  }
  auto* dlgTimer = new QTimer;
  QObject::connect(dlgTimer, &QTimer::timeout, dlgTimer, [dlgTimer, path] {
    if (auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      dlgTimer->stop();
      dlgTimer->deleteLater();
      dlg->selectFile(QString::fromStdString(path));
      // accept is called through the meta-object system, by name, on the file dialog the timer
      // found.
      QMetaObject::invokeMethod(dlg, "accept");
    }
  });
  dlgTimer->start(10);
  auto* odlIMAGEPR = new TOpenDialog(f);
  // Execute returns true and puts the selected path in FileName; the file is removed afterwards.
  ASSERT_TRUE(odlIMAGEPR->Execute());
  EXPECT_EQ(odlIMAGEPR->FileName, path);
  std::remove(path.c_str());

  // Bitmaps go through the system clipboard.
  TBitmap bmp(3, 2);
  bmp.Fill(clRed);
  Clipboard()->SetBitmap(bmp);
  ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_EQ(Clipboard()->GetBitmap().GetPixel(2, 1), clRed);
  // Putting text on the clipboard replaces the bitmap, so the bitmap format is gone.
  Clipboard()->SetAsText("ketil");
  EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_EQ(Clipboard()->AsText(), "ketil");
  f->Free();
}

// Qt's own texts come in Portuguese (Brazil) from Qt's translations, loaded
// where the backend sets the application up: the standard buttons, the text
// fields' context menu and the open-file dialog.
TEST_F(QtTest, QtsOwnTextsInPortuguese) {
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                           QDialogButtonBox::No);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), "Cancelar");
  // Accelerator ampersands are removed, since the translation may place them anywhere in the word.
  EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().remove('&'), "Sim");
  EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text().remove('&'), "Não");

  QLineEdit field;
  std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  QStringList items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items << a->text().remove('&').section('\t', 0, 0);
  EXPECT_TRUE(items.contains("Desfazer")) << items.join(", ").toStdString();
  EXPECT_TRUE(items.contains("Colar")) << items.join(", ").toStdString();
  EXPECT_FALSE(items.contains("Paste")) << items.join(", ").toStdString();

  // The open-file dialog as the toolkit shows it: no English text in it.
  QStringList texts;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, &texts] {
    if (auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      for (QLabel* l : dlg->findChildren<QLabel*>()) texts << l->text();
      for (QAbstractButton* b : dlg->findChildren<QPushButton*>()) texts << b->text();
      for (QComboBox* c : dlg->findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
      dlg->reject();
    }
  });
  timer->start(10);
  // The form is created after the timer is armed; rejecting the dialog makes Execute return false.
  auto* f = Create<TfJanela>(nullptr);
  auto* dialog = new TOpenDialog(f);
  EXPECT_FALSE(dialog->Execute());
  const std::string all = texts.join(" | ").toStdString();
  for (const char* portuguese : {"Procurar em:", "&Nome do arquivo:", "Arquivos do tipo:",
                                 "Todos os arquivos (*)", "&Abrir", "Cancelar"})
    EXPECT_TRUE(texts.contains(portuguese)) << portuguese << ": " << all;
  // English words are searched in the joined text, so they are caught inside longer texts too;
  // "Cancel" alone is checked against whole items, because it is part of "Cancelar".
  for (const char* english : {"Look in", "File name", "Files of type", "All Files", "Open"})
    EXPECT_EQ(all.find(english), std::string::npos) << english << ": " << all;
  EXPECT_FALSE(texts.contains("Cancel")) << all;
  f->Free();
}

// A drop-down list opens as wide as its longest item; the closed box keeps
// its designed width.
TEST_F(QtTest, DropDownListOpensWideEnoughForItsLongestItem) {
  auto* f = Create<TfJanela>(nullptr);
  auto* combo = Make<TComboBox>(f, f, "cbbSituacao", 12, 38, 145, 23);
  const std::string longest = "5 - Em andamento com falta d'água €";
  for (const std::string& item : {std::string("Todos"), std::string("1 - Aberta"), longest})
    combo->Items().Add(item);
  combo->SetItemIndex(0);
  f->Show();
  auto* cb = qobject_cast<QComboBox*>(WidgetOf(combo));
  ASSERT_NE(cb, nullptr);
  // The popup is opened on the native box and events are run so the list gets its final size
  // before it is measured.
  cb->showPopup();
  QApplication::processEvents();
  QAbstractItemView* view = cb->view();
  ASSERT_TRUE(view->isVisible());
  const int text = view->fontMetrics().horizontalAdvance(QString::fromStdString(longest));
  // The list's viewport must be wider than the longest item's text, and its window wider than the
  // closed box.
  EXPECT_GT(view->viewport()->width(), text);
  EXPECT_GT(view->window()->width(), cb->width());
  cb->hidePopup();
  // Opening the list wider leaves both the native box and the model at the designed 145.
  EXPECT_EQ(cb->width(), 145);
  EXPECT_EQ(combo->Width(), 145);
  // Items that change while the list exists widen it too.
  combo->Items().Add(longest + longest);
  cb->showPopup();
  QApplication::processEvents();
  EXPECT_GT(cb->view()->viewport()->width(),
            view->fontMetrics().horizontalAdvance(QString::fromStdString(longest + longest)));
  cb->hidePopup();
  f->Free();
}

// A column of dates and times shows its whole text (the designed width
// assumed a narrower font); other columns keep their designed width.
TEST_F(QtTest, DateColumnShowsItsWholeText) {
  db::TMemDataSet ds;
  ds.AddField("DATA_SOLICITACAO", db::TFieldType::ftDateTime);
  ds.AddField("SOLICITACAO", db::TFieldType::ftString, 200);
  db::TDataSource src;
  src.SetDataSet(&ds);
  ds.Open();
  ds.Append();
  ds.FieldByName("DATA_SOLICITACAO").SetAsDateTime(db::EncodeDateTime(2026, 12, 13, 13, 24, 0));
  ds.FieldByName("SOLICITACAO").SetAsString("Buraco na Rua das Flores em frente ao número 120");
  ds.Post();
  auto* f = Create<TForm>(nullptr);
  f->SetBounds(0, 0, 901, 441);
  auto* grid = Make<TDBGrid>(f, f, "dbgTarefas", 0, 0, 897, 265);
  for (auto [field, width] : {std::pair{"DATA_SOLICITACAO", 115}, std::pair{"SOLICITACAO", 200}}) {
    TColumn* c = grid->Columns().Add();
    c->SetFieldName(field);
    c->SetWidth(width);
  }
  grid->SetDataSource(&src);
  f->Show();
  auto* table = qobject_cast<QTableView*>(WidgetOf(grid));
  ASSERT_NE(table, nullptr);
  const QString shown = table->model()->index(0, 0).data().toString();
  // The date is shown day first with seconds, "13/12/2026 13:24:00".
  EXPECT_EQ(shown, "13/12/2026 13:24:00");
  // The native column grows past the text's width and never below the designed 115, while the
  // string column keeps exactly 200.
  EXPECT_GT(table->columnWidth(0), table->fontMetrics().horizontalAdvance(shown));
  EXPECT_GE(table->columnWidth(0), 115);
  EXPECT_EQ(table->columnWidth(1), 200);
  EXPECT_EQ(grid->Columns()[0]->Width(), 115);  // the model keeps the design
  f->Free();
}
